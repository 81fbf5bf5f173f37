// Stands in for a new version of the administration tool: writes the arguments it was started
// with, one per line, to the file its first argument names.

#include <fstream>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    std::ofstream out(argv[1]);
    for (int i = 1; i < argc; ++i)
        out << argv[i] << '\n';
    return 0;
}
