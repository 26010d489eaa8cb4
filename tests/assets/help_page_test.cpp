// The help page that the menu's web help opens: the built tree and the
// archive hold it, and everything it links is there.
#include "../run_program.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kHelpDir = std::string(ASSETS_ROOT) + "/help";

std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The values of every src and href attribute of the page, in order.
std::vector<std::string> links(const std::string& page) {
    std::vector<std::string> out;
    // Case-insensitive, and only double-quoted values match; group 1 is the value without its
    // quotes.
    static const std::regex attribute(R"re((?:src|href)\s*=\s*"([^"]*)")re", std::regex::icase);
    for (auto it = std::sregex_iterator(page.begin(), page.end(), attribute); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// rfind at position 0 tests for a prefix, so only links starting with one of these schemes count.
bool external(const std::string& link) {
    for (const char* scheme : {"http:", "https:", "mailto:"})
        if (link.rfind(scheme, 0) == 0) return true;
    return false;
}

// The page's own files: every link that is neither external nor a fragment.
std::vector<std::string> localFiles(const std::string& page) {
    std::vector<std::string> out;
    // Empty values are skipped. The value is kept whole, so a query or fragment after a file name
    // stays part of it.
    for (const auto& l : links(page))
        if (!l.empty() && l[0] != '#' && !external(l)) out.push_back(l);
    return out;
}

}  // namespace

TEST(HelpPage, TheTreeHoldsThePageAndEveryFileAndSectionItLinks) {
    const std::string page = readFile(kHelpDir + "/index.html");
    ASSERT_FALSE(page.empty()) << "no page at " << kHelpDir << "/index.html";
    // Both searches run on a lowered copy, so any letter case matches.
    EXPECT_NE(lower(page).find("<!doctype html>"), std::string::npos);
    EXPECT_EQ(lower(page).find("<script"), std::string::npos) << "the page must work without scripts";

    const std::vector<std::string> files = localFiles(page);
    EXPECT_FALSE(files.empty()) << "the page shows no pictures";
    for (const auto& f : files) {
        // ".." anywhere in the value fails, as does a leading slash below.
        EXPECT_EQ(f.find(".."), std::string::npos) << f << " leaves the help directory";
        EXPECT_NE(f[0], '/') << f << " is absolute";
        const fs::path file = fs::path(kHelpDir) / f;
        ASSERT_TRUE(fs::is_regular_file(file)) << "linked but missing: help/" << f;
        if (file.extension() == ".png") {
            // The first eight bytes must be the PNG signature.
            EXPECT_EQ(readFile(file.string()).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << f;
        }
    }

    // Every picture has a text for readers that cannot see it.
    static const std::regex image(R"(<img\b[^>]*>)", std::regex::icase);
    // alt must be double-quoted and non-empty; an alt written with single quotes fails.
    for (auto it = std::sregex_iterator(page.begin(), page.end(), image); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(std::regex_search(it->str(), std::regex(R"re(\balt\s*=\s*"[^"]+")re"))) << it->str();

    // Links within the page name sections that exist.
    for (const auto& l : links(page)) {
        // A bare "#" is skipped. The target must appear as id="name" exactly, double-quoted and in
        // the same case.
        if (l.size() < 2 || l[0] != '#') continue;
        EXPECT_NE(page.find("id=\"" + l.substr(1) + "\""), std::string::npos) << "no section " << l;
    }
}

TEST(HelpPage, TheArchiveCarriesThePageWithItsFiles) {
    const std::string page = readFile(kHelpDir + "/index.html");
    ASSERT_FALSE(page.empty());
    // The listing goes to a file in the test's temporary directory and is removed once read.
    const std::string listing = testing::TempDir() + "help_page_archive_list.txt";
    ProgramRun run;
    run.stdoutFile = listing;
    ASSERT_EQ(runProgram({TDIST_EXE, "list", ARCHIVE_FILE}, run), 0);

    std::set<std::string> entries;
    // Each line's entry name is the text before its first tab, or the whole line when there is
    // none.
    std::istringstream in(readFile(listing));
    std::string line;
    while (std::getline(in, line)) entries.insert(line.substr(0, line.find('\t')));
    fs::remove(listing);

    EXPECT_TRUE(entries.count("help/index.html")) << "the archive has no help/index.html";
    // Every local file of the page must be in the archive under help/.
    for (const auto& f : localFiles(page)) EXPECT_TRUE(entries.count("help/" + f)) << "not in the archive: help/" << f;
}
