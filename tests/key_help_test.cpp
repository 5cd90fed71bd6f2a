// F1's help against the README: every key and button the README's "Keys:"
// paragraph names (the program's and the framework's) is on a help line.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/key_help.h"

namespace {

// The README's paragraph that starts with "Keys:", up to the blank line.
std::string keysParagraph() {
    std::ifstream in(std::string(ONDIVEX_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t start = all.find("\nKeys: ");
    if (start == std::string::npos) return "";
    const size_t end = all.find("\n\n", start + 1);
    std::string paragraph = all.substr(start + 1, end - start - 1);
    for (char& c : paragraph) c = c == '\n' ? ' ' : c;
    return paragraph;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = (char)std::tolower((unsigned char)c);
    return text;
}

}  // namespace

TEST(KeyHelp, ListsEveryKeyTheReadmeLists) {
    const std::string paragraph = keysParagraph();
    ASSERT_FALSE(paragraph.empty()) << "README.md has a paragraph starting 'Keys: '";
    std::string help;
    for (const std::wstring& line : keyHelpLines()) help += std::string(line.begin(), line.end()) + "\n";
    help = lowerCase(help);
    // Key names: a letter alone, F and a number, the named keys, Alt+ a key,
    // and the mouse's buttons.
    const std::regex key("\\b(F[0-9]+|[A-Z]|SPACE|LEFT|RIGHT|UP|DOWN|ESC|Pause|Alt\\+[A-Za-z]+|"
                         "left button|right button)\\b");
    int keys = 0;
    for (auto it = std::sregex_iterator(paragraph.begin(), paragraph.end(), key);
         it != std::sregex_iterator(); ++it, ++keys) {
        const std::string name = lowerCase((*it)[1]);
        const std::regex onALine("(^|[ :/,\n])" + std::regex_replace(name, std::regex("\\+"), "\\+") +
                                 "($|[ ,\n])");
        EXPECT_TRUE(std::regex_search(help, onALine)) << (*it)[1] << " is not in the help:\n" << help;
    }
    EXPECT_GE(keys, 18) << paragraph;
}
