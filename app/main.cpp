// selvane-setup: commissioning of one Selvane positioning drive.
#include "app/program.h"

int main(int argc, char** argv) { return selvane::app::runProgram(argc, argv); }
