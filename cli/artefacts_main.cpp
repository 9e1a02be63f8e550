// selvane-cli-artefacts: the build's tool that writes what is made from
// selvane-cli's command table besides the program.
//   selvane-cli-artefacts man WRITTEN OUTPUT         the manual page
//   selvane-cli-artefacts completion SCRIPT OUTPUT   the bash completion
// Exit status 1, with the reason, when the written page or the script does
// not fit the table; 2 for wrong arguments.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/artefacts.h"
#include "cli/command_table.h"

namespace {

bool readWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return static_cast<bool>(in);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace selvane::cli;
    const std::string what = argc == 4 ? argv[1] : "";
    if (what != "man" && what != "completion") {
        std::cerr << "usage: selvane-cli-artefacts man|completion SOURCE OUTPUT\n";
        return 2;
    }
    const std::string source = argv[2];
    const std::string output = argv[3];
    std::string text;
    if (!readWhole(source, text)) {
        std::cerr << "selvane-cli-artefacts: cannot read " << source << "\n";
        return 1;
    }
    std::string error;
    const std::optional<std::string> made =
        what == "man" ? manPage(text, commands(), error)
                      : completionScript(text, commands(), globalOptions(), error);
    if (!made) {
        std::cerr << "selvane-cli-artefacts: " << source << ": " << error << "\n";
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << *made;
    out.close();
    if (!out) {
        std::cerr << "selvane-cli-artefacts: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
