#include "cli/command.h"

int main(int argc, char** argv) {
    return nv::cli::Main(argc, argv);
}
