/*
 * Hands the command line to RunUpdater() and exits with its result.
 */
#include "updater/RunUpdater.h"

int main(int argc, char** argv)
{
    return RunUpdater(argc, argv);
}
