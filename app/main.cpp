#include "Startup.h"

int main(int argc, char** argv) {
    return mixport::runMixport(argc, argv);
}
