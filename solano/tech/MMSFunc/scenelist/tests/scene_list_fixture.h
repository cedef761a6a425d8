// The fixture the tests of the scene list and the console's list share.
#pragma once

#include "scene_console.h"

class SceneListTest : public scenetest::SceneListFixture {};
