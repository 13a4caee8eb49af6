/*
 * Passes the process arguments to PellomarMain and returns its exit code.
 */
#include "app/PellomarBrevantaLite.h"

int main(int argc, char* argv[])
{
    return PellomarMain(argc, argv);
}
