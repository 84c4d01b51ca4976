/*
 * Compares command trees built in three ways: one family alone, the tree for a single typed word,
 * and the whole tree, which serves as the reference. Adding a family to a fresh Cli shows exactly
 * what that family contributes, and joining the families must give the whole tree in the same
 * order. The partial trees are then held to the same help text and nested commands.
 */
#include <gtest/gtest.h>

#include <set>

#include "cli.h"

using namespace orvane;

namespace {

// The empty filter makes CLI11 return subcommands whether parsed or not; get_subcommands() without
// it gives just the parsed ones, and nothing is parsed here.
std::vector<std::string> top_level_names(Cli& cli) {
    std::vector<std::string> names;
    for (const CLI::App* sub : cli.app().get_subcommands({})) names.push_back(sub->get_name());
    return names;
}

}  // namespace

// The program builds only the family of the command typed, found through these name lists, so
// a list that misses a command its function adds would make that command unknown.
TEST(CommandFamilies, EachListNamesExactlyWhatItsFunctionAdds) {
    std::vector<std::string> in_order;
    for (const auto& family : command_families()) {
        Cli alone;
        family.add(alone);
        std::vector<std::string> listed(family.names.begin(), family.names.end());
        EXPECT_EQ(top_level_names(alone), listed);
        in_order.insert(in_order.end(), listed.begin(), listed.end());
    }
    Cli whole;
    build_command_tree(whole);
    EXPECT_EQ(in_order, top_level_names(whole));
    EXPECT_EQ(in_order.size(), 29u);  // the 28 commands and help
}

TEST(CommandFamilies, APartialTreeParsesEachCommandAsTheWholeOneDoes) {
    Cli whole;
    build_command_tree(whole);
    for (const std::string& name : top_level_names(whole)) {
        SCOPED_TRACE(name);
        Cli partial;
        build_command_tree_for(partial, name);
        CLI::App* sub = partial.app().get_subcommand(name);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->help(), whole.app().get_subcommand(name)->help());
        for (const CLI::App* nested : whole.app().get_subcommand(name)->get_subcommands({}))
            EXPECT_EQ(sub->get_subcommand(nested->get_name())->help(), nested->help());
    }
}

TEST(CommandFamilies, AnythingElseBuildsTheWholeTree) {
    Cli whole;
    build_command_tree(whole);
    // A misspelt word such as "lst" or an empty one matches no family list, so it must not leave a
    // partial tree.
    for (std::string_view first : {"help", "--help", "--version", "lst", "", "-x"}) {
        SCOPED_TRACE(std::string(first));
        Cli cli;
        build_command_tree_for(cli, first);
        EXPECT_EQ(top_level_names(cli), top_level_names(whole));
    }
}
