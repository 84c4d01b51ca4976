#include "completion/complete.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

#include "client.h"
#include "io.h"
#include "lookups.h"
#include "protocol.h"

namespace orvane::completion {

namespace {

using docgen::CommandDoc;
using docgen::OptionDoc;
using docgen::PositionalDoc;

// A TAB that waits is worse than a TAB that offers nothing: the app gets this long to answer.
constexpr auto kAppDeadline = std::chrono::milliseconds(300);

// Set while a request to the app is still out after its deadline; the process then ends
// without waiting for it.
std::atomic<bool> app_request_outstanding{false};

const CommandDoc* find_subcommand(const CommandDoc& c, std::string_view name) {
    for (const auto& s : c.subcommands)
        if (s.name() == name) return &s;
    return nullptr;
}

const OptionDoc* find_option(const CommandDoc& c, std::string_view name) {
    for (const auto& o : c.options)
        if (o.name == name) return &o;
    return nullptr;
}

std::vector<std::string> subcommand_names(const CommandDoc& c, bool with_help) {
    std::vector<std::string> names;
    for (const auto& s : c.subcommands)
        if (with_help || s.name() != "help") names.push_back(s.name());
    return names;
}

std::vector<std::string> from(const std::function<std::vector<std::string>()>& source) {
    return source ? source() : std::vector<std::string>{};
}

// The values of the positional the cursor is on, given the positional words before it.
std::vector<std::string> positional_values(const CommandDoc& root, const CommandDoc& at,
                                           const std::vector<std::string>& before, const NameSources& sources) {
    if (at.path == std::vector<std::string>{"help"}) {
        // help takes a command path: each word so far must name a command, the next is below it.
        const CommandDoc* target = &root;
        for (const auto& word : before) {
            if (word == "help" && target == &root) return {};
            target = find_subcommand(*target, word);
            if (!target) return {};
        }
        return subcommand_names(*target, false);
    }
    if (at.positionals.empty()) return {};
    std::size_t index = before.size();
    if (index >= at.positionals.size()) {
        if (!at.positionals.back().many) return {};
        index = at.positionals.size() - 1;
    }
    const PositionalDoc& p = at.positionals[index];
    if (!names_positional(at, p)) return {};
    if (p.name == "ROUTINE") return from(sources.routines);
    if (p.name == "FLOW") return from(sources.flows);
    return from(sources.snippets);
}

std::vector<std::string> routine_names() {
    auto db = open_db();
    if (!db) return {};
    auto names = query_rows(*db, "SELECT name FROM routines ORDER BY name COLLATE NOCASE, name",
                            [](Row& row) { return row.text(0); });
    if (!names) return {};
    return std::move(*names);
}

// The `name` of each object in the answer's `key` list.
std::vector<std::string> names_in(const nlohmann::json& answer, const char* key) {
    std::vector<std::string> names;
    if (!answer.is_object()) return names;
    auto list = answer.find(key);
    if (list == answer.end() || !list->is_array()) return names;
    for (const auto& item : *list) {
        if (!item.is_object()) continue;
        auto name = item.find("name");
        if (name != item.end() && name->is_string()) names.push_back(name->get<std::string>());
    }
    return names;
}

// Asks the app on a thread of its own and waits no longer than the deadline for it.
std::vector<std::string> names_from_app(RequestCommand command, const char* key) {
    auto answer = std::make_shared<std::promise<std::vector<std::string>>>();
    auto future = answer->get_future();
    std::thread([answer, command = std::move(command), key] {
        std::vector<std::string> names;
        if (auto client = Client::connect())
            if (auto data = client->call_with_timeout(command, 1)) names = names_in(*data, key);
        answer->set_value(std::move(names));
    }).detach();
    if (future.wait_for(kAppDeadline) != std::future_status::ready) {
        app_request_outstanding = true;
        return {};
    }
    return future.get();
}

}  // namespace

bool names_positional(const CommandDoc& command, const PositionalDoc& positional) {
    if (command.path == std::vector<std::string>{"help"}) return positional.name == "COMMAND";
    return positional.name == "ROUTINE" || positional.name == "FLOW" || positional.name == "SNIPPET";
}

std::vector<std::string> complete(const CommandDoc& root, const std::vector<std::string>& words,
                                  const NameSources& sources) {
    if (words.empty()) return {};
    const std::string& current = words.back();
    const CommandDoc* at = &root;
    const OptionDoc* expecting = nullptr;
    std::vector<std::string> positionals;
    // The same walk as the parser's: options and their values are skipped, a word naming a
    // subcommand descends until the first positional word.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string& word = words[i];
        if (expecting) {
            expecting = nullptr;
            continue;
        }
        if (word.starts_with("--")) {
            if (word.find('=') == std::string::npos)
                if (const OptionDoc* o = find_option(*at, word); o && !o->value_name.empty()) expecting = o;
            continue;
        }
        if (positionals.empty())
            if (const CommandDoc* sub = find_subcommand(*at, word)) {
                at = sub;
                continue;
            }
        positionals.push_back(word);
    }
    std::vector<std::string> candidates;
    if (expecting) {
        candidates = expecting->choices;  // a path or a free value: nothing to name
    } else if (current.starts_with("-")) {
        for (const auto& o : at->options) candidates.push_back(o.name);
    } else if (!at->subcommands.empty()) {
        candidates = subcommand_names(*at, true);
    } else {
        candidates = positional_values(root, *at, positionals, sources);
    }
    std::vector<std::string> out;
    for (auto& c : candidates) {
        // One candidate a line: a name with a line break in it cannot be offered.
        if (!c.starts_with(current) || c.find('\n') != std::string::npos) continue;
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(std::move(c));
    }
    return out;
}

NameSources program_sources() {
    return {
        routine_names,
        [] { return names_from_app(RequestCommand::flows_list(), "flows"); },
        [] { return names_from_app(RequestCommand::snippets_list(), "snippets"); },
    };
}

int complete_main(const std::vector<std::string>& words) {
    const CommandDoc root = docgen::describe_program();
    std::string text;
    for (const auto& c : complete(root, words, program_sources())) text += c + "\n";
    std::FILE* out = current_io().out;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
    // The thread still waiting on the app must not hold the process up.
    if (app_request_outstanding) std::_Exit(0);
    return 0;
}

}  // namespace orvane::completion
