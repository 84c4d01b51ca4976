/*
 * Reads facts about an option back out of its validators: the fixed values it admits and the
 * whole-number range it is held to. A range travels inside a validator's name, written by
 * range_validator_name and parsed again by option_range, so the two must keep one format.
 * FactsFormatter turns both facts into text through value_notes and appends it to the parser's own
 * help.
 */
#include "option_facts.h"

#include <charconv>

#include <fmt/format.h>

#include "completion/offered_values.h"

namespace orvane {

namespace {

constexpr std::string_view kRangePrefix = "range:";

// The parser hands out validators through a non-const accessor only; reading them changes nothing.
CLI::Validator* validator_at(const CLI::Option& option, int index) {
    try {
        return const_cast<CLI::Option&>(option).get_validator(index);
    } catch (const CLI::OptionNotFound&) {
        // Callers have no count of validators to go by: they ask for index 0, 1, 2 and so on until
        // this nullptr ends their loop.
        return nullptr;
    }
}

std::vector<std::string> split_choices(const std::string& list) {
    std::vector<std::string> values;
    std::string item;
    // The added comma closes the last item as well, so "a->x,b->y" gives a and b. Empty items are
    // dropped.
    for (char c : list + ",") {
        if (c != ',') {
            item += c;
            continue;
        }
        if (auto arrow = item.find("->"); arrow != std::string::npos) item.erase(arrow);
        if (!item.empty()) values.push_back(item);
        item.clear();
    }
    return values;
}

}  // namespace

std::string range_validator_name(const WholeRange& range) {
    return fmt::format("{}{}-{}", kRangePrefix, range.min, range.max);
}

std::vector<std::string> option_choices(const CLI::Option& option) {
    // The parser's set and mapping checks describe themselves as "{a,b}", "{a->x,b->y}" or
    // "value in {a->x,b->y} OR {x,y}"; the names before the arrows are what users type.
    for (int i = 0;; ++i) {
        CLI::Validator* v = validator_at(option, i);
        if (!v) return {};
        if (v->get_name().starts_with(kOfferValues)) return split_choices(v->get_name().substr(kOfferValues.size()));
        std::string desc = v->get_description();
        if (desc.starts_with("value in ")) desc.erase(0, 9);
        auto close = desc.find('}');
        // A validator that describes no set is passed over, so a later one can still supply the
        // choices; the first that does wins.
        if (desc.empty() || desc.front() != '{' || close == std::string::npos) continue;
        // For "value in {a->x,b->y} OR {x,y}" the first closing brace is at index 10 once the lead
        // is erased, so "a->x,b->y" is split and the part after OR is ignored.
        return split_choices(desc.substr(1, close - 1));
    }
}

std::optional<WholeRange> option_range(const CLI::Option& option) {
    for (int i = 0;; ++i) {
        CLI::Validator* v = validator_at(option, i);
        if (!v) return std::nullopt;
        const std::string& name = v->get_name();
        if (!name.starts_with(kRangePrefix)) continue;
        std::string_view rest = std::string_view(name).substr(kRangePrefix.size());
        WholeRange range;
        // For "range:1-20" the first number must stop at the dash and the second at the very end;
        // a name that breaks this is skipped like one without a range.
        auto [dash, ok] = std::from_chars(rest.data(), rest.data() + rest.size(), range.min);
        if (ok != std::errc() || dash == rest.data() + rest.size() || *dash != '-') continue;
        auto [end, ok_max] = std::from_chars(dash + 1, rest.data() + rest.size(), range.max);
        if (ok_max == std::errc() && end == rest.data() + rest.size()) return range;
    }
}

std::string value_notes(const std::vector<std::string>& choices, const std::optional<WholeRange>& range) {
    std::string notes;
    if (!choices.empty()) {
        notes = "[one of: ";
        for (std::size_t i = 0; i < choices.size(); ++i) notes += (i ? ", " : "") + choices[i];
        notes += "]";
    }
    if (range) notes += fmt::format("{}[{}-{}]", notes.empty() ? "" : " ", range->min, range->max);
    return notes;
}

std::string FactsFormatter::make_option_opts(const CLI::Option* opt) const {
    std::string text = CLI::Formatter::make_option_opts(opt);
    // The parser marks a required option only when it names the value itself.
    if (opt->get_required() && !opt->get_option_text().empty()) text += " " + get_label("REQUIRED");
    return text;
}

std::string FactsFormatter::make_option_desc(const CLI::Option* opt) const {
    std::string desc = CLI::Formatter::make_option_desc(opt);
    std::string notes = value_notes(option_choices(*opt), option_range(*opt));
    if (notes.empty()) return desc;
    return desc.empty() ? notes : desc + " " + notes;
}

}  // namespace orvane
