/*
 * Passes the command line to the startup code and returns its status.
 */
#include "app/startup.h"

int main(int argc, char** argv)
{
    return zentrap::app::run(argc, argv);
}
