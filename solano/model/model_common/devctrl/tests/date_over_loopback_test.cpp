// The parameter task's "dateset" as the console sends it: handed to the
// event object the communication task publishes, and carried by that task
// to a fake engine on loopback.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "EngineTaskFixture.h"
#include "ParameterTask.h"

using namespace ComControl::Testing;

namespace {

using DateOverLoopback = EngineTask;

} // namespace

// A connected engine is given the local date and time; once the
// communication task has gone, nothing can carry it and the answer is a
// failure.
TEST_F(DateOverLoopback, TheEngineReceivesTheDateOrTheAnswerIsAFailure)
{
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 2; }));
    DeviceControl::ParameterConsoleTask parameters;
    ASSERT_EQ(parameters.sendDateTime(0, task->connection(0).unitId), 0u);
    ASSERT_TRUE(run([&] { return engineEvents.textOf("dateset") != "<none>"; }));
    const std::string text = engineEvents.textOf("dateset");
    int year = -1, month = 0, day = 0, hour = -1, minute = -1, second = -1;
    ASSERT_EQ(std::sscanf(text.c_str(), "DAT:%d/%d/%d TIM:%d'%d'%d", &year, &month, &day, &hour, &minute, &second), 6)
        << text;
    EXPECT_TRUE(year >= 0 && year < 100 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24
                && minute < 60 && second < 62)
        << text;

    task->stop();
    EXPECT_EQ(parameters.sendDateTime(0, task->connection(0).unitId) & 0x80000000u, 0x80000000u)
        << "no communication task to carry it";
}
