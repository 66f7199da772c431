// SPDX-License-Identifier: MIT
// Every relative link of the README, CONTRIBUTING.md and the guides in
// doc/ names a file that exists, and a link to a heading (#part) names a
// heading of that file. Moving text between the documents breaks links
// silently; this finds them. The tree is the source tree, or the installed
// documents when DOC_LINKS_ROOT names them (scripts/test-package.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/text_compare.h"

namespace fs = std::filesystem;

namespace {

struct Link {
  int line;
  std::string target;
};

// The link targets of a Markdown text, [text](target) and ![alt](target),
// outside code: indented code blocks and `code spans` are left out, since
// their brackets are text.
std::vector<Link> linksOf(const std::string& markdown) {
  static const std::regex link(R"(\]\(([^()\s]+)\))");
  static const std::regex codeSpan("`[^`]*`");
  std::vector<Link> links;
  std::istringstream in(markdown);
  std::string line;
  bool previousBlank = true, inCodeBlock = false;
  for (int number = 1; std::getline(in, line); ++number) {
    const bool blank = line.find_first_not_of(" \t") == std::string::npos;
    // An indented block starts after a blank line; list items continue
    // with two spaces, so only four start code.
    if (!blank) inCodeBlock = line.rfind("    ", 0) == 0 && (inCodeBlock || previousBlank);
    previousBlank = blank;
    if (inCodeBlock) continue;
    const std::string text = std::regex_replace(line, codeSpan, "");
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it)
      links.push_back({number, (*it)[1]});
  }
  return links;
}

// The anchor a heading gets: lower case, punctuation other than - and _
// dropped, each blank a hyphen ("Machine details: --detect" gives
// "machine-details---detect").
std::string anchorOf(const std::string& heading) {
  std::string anchor;
  for (unsigned char c : heading) {
    if (std::isalnum(c) || c == '-' || c == '_')
      anchor += static_cast<char>(std::tolower(c));
    else if (c == ' ')
      anchor += '-';
  }
  return anchor;
}

std::set<std::string> anchorsOf(const std::string& markdown) {
  std::set<std::string> anchors;
  std::istringstream in(markdown);
  for (std::string line; std::getline(in, line);) {
    const std::size_t text = line.find_first_not_of('#');
    if (text > 0 && text != std::string::npos && line[text] == ' ')
      anchors.insert(anchorOf(line.substr(text + 1)));
  }
  return anchors;
}

// What is wrong with target, a link in the document at path; "" if nothing.
std::string checkLink(const fs::path& path, const std::string& target) {
  if (std::regex_search(target, std::regex("^[a-z]+:")))  // http:, mailto:
    return "";
  const std::size_t hash = target.find('#');
  const std::string file = target.substr(0, hash);
  const fs::path linked = file.empty() ? path : path.parent_path() / file;
  if (!fs::exists(linked)) return "no such file";
  if (hash == std::string::npos || linked.extension() != ".md") return "";
  return anchorsOf(testsupport::readFile(linked.string())).count(target.substr(hash + 1))
             ? ""
             : "no such heading";
}

TEST(DocLinks, LinksAndAnchorsAreFoundAsMarkdownMeansThem) {
  const std::string markdown =
      "# Title\n"
      "See [a](a.md), ![pic](images/p.png) and [b](b.md#part).\n"
      "Not `[code](x.md)` nor [a web page](https://example.org/).\n"
      "\n"
      "    [indented code](y.md)\n"
      "- a list item\n"
      "  [continued](c.md)\n"
      "## Machine details: --detect\n"
      "### One folder's tests (`ctest`)\n";
  std::vector<std::pair<int, std::string>> found;
  for (const Link& l : linksOf(markdown)) found.emplace_back(l.line, l.target);
  const std::vector<std::pair<int, std::string>> expected = {
      {2, "a.md"}, {2, "images/p.png"}, {2, "b.md#part"}, {3, "https://example.org/"}, {7, "c.md"}};
  EXPECT_EQ(found, expected);
  EXPECT_EQ(anchorsOf(markdown),
            (std::set<std::string>{"title", "machine-details---detect", "one-folders-tests-ctest"}));
}

TEST(DocLinks, EveryRelativeLinkOfTheDocumentsResolves) {
  const char* installed = std::getenv("DOC_LINKS_ROOT");
  const fs::path root = installed && *installed ? installed : DOCS_SOURCE_DIR;
  std::vector<fs::path> documents = {root / "README.md", root / "CONTRIBUTING.md"};
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "doc"))
    if (entry.path().extension() == ".md") documents.push_back(entry.path());
  std::sort(documents.begin(), documents.end());
  ASSERT_GT(documents.size(), 2u) << "no guides in " << (root / "doc");

  std::string broken;
  for (const fs::path& document : documents) {
    ASSERT_TRUE(fs::exists(document)) << document;
    for (const Link& link : linksOf(testsupport::readFile(document.string()))) {
      const std::string fault = checkLink(document, link.target);
      if (!fault.empty())
        broken += fs::relative(document, root).string() + ":" + std::to_string(link.line) + ": " +
                  link.target + ": " + fault + "\n";
    }
  }
  EXPECT_EQ(broken, "");
}

}  // namespace
