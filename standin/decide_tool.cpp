/*
 * Answers typed questions about a text by counting shared words. decide turns the state into a set
 * of words once, then hands that set and each question to yes_no, choice or score according to the
 * question's type. Those weigh each candidate as a base plus its overlap with the state and divide
 * by the sum to get probabilities. The first question that cannot be answered ends the request;
 * otherwise the answers are packed with usage figures as JSON text inside the result.
 */
#include "decide_tool.h"

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace orvane::standin {

namespace {

// Priced like a small hosted classifier: $0.20 per million input tokens.
constexpr double kDollarsPerToken = 0.0000002;

using Words = std::set<std::string>;

bool is_stop_word(const std::string& w) {
    static const std::set<std::string> kStop = {
        "the", "and", "for", "you", "are", "this", "that", "with", "not", "but", "can", "has", "have", "was",
        "our", "your", "any", "all", "its", "from", "about", "what", "does", "did", "will", "should", "would",
        "could", "into", "than", "then", "them", "they", "there", "here", "just", "been", "more", "some", "who",
        "how", "why", "when", "which", "it"};
    return kStop.contains(w);
}

// Lower-cased words of three or more characters, stop words left out and a plural "s" folded
// away. Bytes beyond ASCII stay inside words.
Words words_of(std::string_view text) {
    // A set, so a word counts once however often it occurs.
    Words words;
    std::string w;
    auto flush = [&] {
        // Folding comes before the length and stop-word tests. "runs" becomes "run", while "gas"
        // has just three characters and keeps its s. State and descriptions both pass through
        // here, so folded forms still match each other.
        if (w.size() > 3 && w.back() == 's') w.pop_back();
        if (w.size() >= 3 && !is_stop_word(w)) words.insert(w);
        w.clear();
    };
    for (unsigned char c : text) {
        if (std::isalnum(c) || c >= 0x80) w += static_cast<char>(std::tolower(c));
        else flush();
    }
    // Text that ends in a word has no separator after it, so the last word is added here.
    flush();
    return words;
}

std::string as_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    // Objects and arrays become their JSON text, so keys and values both supply words. The replace
    // handler substitutes invalid UTF-8, on which dump would otherwise throw.
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::size_t overlap(const Words& state, std::string_view text) {
    std::size_t n = 0;
    for (const auto& w : words_of(text)) n += state.contains(w);
    return n;
}

// A yes/no description, given on the question itself or inside its criteria.
std::string description(const Json& question, const char* key) {
    // A value that is not a string is passed over, and the criteria are tried next.
    if (auto it = question.find(key); it != question.end() && it->is_string()) return it->get<std::string>();
    if (auto c = question.find("criteria"); c != question.end() && c->is_object())
        if (auto it = c->find(key); it != c->end() && it->is_string()) return it->get<std::string>();
    return "";
}

// Yes needs evidence: with no overlap either way the answer leans to no (1/3).
Json yes_no(const Words& state, const Json& question) {
    std::string yes_text = description(question, "true");
    if (yes_text.empty()) yes_text = as_text(question.value("instructions", Json()));
    // Two words shared with the yes text and none with the no text give 3 / (3 + 2) = 0.6; one
    // gives 2 / 4 = 0.5, which still counts as true.
    double yes = 1.0 + static_cast<double>(overlap(state, yes_text));
    double no = 2.0 + static_cast<double>(overlap(state, description(question, "false")));
    double p = yes / (yes + no);
    return Json{{"type", "noul"}, {"probability", p}, {"is_true", p >= 0.5}};
}

Answer choice(const Words& state, const std::string& name, const Json& question) {
    auto criteria = question.find("criteria");
    if (criteria == question.end() || !criteria->is_object() || criteria->size() < 2)
        return std::unexpected(fmt::format("decide: the choice \"{}\" needs at least two options in \"criteria\"", name));
    std::vector<std::pair<std::string, double>> weights;
    double total = 0;
    for (const auto& [option, desc] : criteria->items()) {
        // The option's name counts as evidence along with its description. The base of 1 keeps
        // every weight above zero, so total cannot be 0 and no option gets probability 0.
        double w = 1.0 + static_cast<double>(overlap(state, option + " " + as_text(desc)));
        weights.emplace_back(option, w);
        total += w;
    }
    Json probabilities = Json::object();
    std::size_t best = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        probabilities[weights[i].first] = weights[i].second / total;
        // Strictly greater, so a tie keeps the option met first. Weights 1 and 3 give
        // probabilities 0.25 and 0.75 and a confidence of 0.75.
        if (weights[i].second > weights[best].second) best = i;
    }
    return Json{{"type", "choice"},
                {"choice", weights[best].first},
                {"probabilities", probabilities},
                {"confidence", weights[best].second / total}};
}

Answer score(const Words& state, const std::string& name, const Json& question) {
    auto criteria = question.find("criteria");
    if (criteria == question.end() || !criteria->is_array() || criteria->size() < 2)
        return std::unexpected(fmt::format("decide: the score \"{}\" needs at least two levels in \"criteria\"", name));
    std::vector<double> weights;
    double total = 0;
    for (const Json& level : *criteria) {
        weights.push_back(1.0 + static_cast<double>(overlap(state, as_text(level))));
        total += weights.back();
    }
    std::size_t best = 0;
    double expected = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // The score is the average level index weighted by probability, not the winning index:
        // weights 1, 1, 2 give 0.25 + 2 * 0.5 = 1.25, while level is 2 and confidence 0.5.
        expected += static_cast<double>(i) * weights[i] / total;
        if (weights[i] > weights[best]) best = i;
    }
    return Json{{"type", "score"},
                {"score", expected},
                {"level", best},
                {"label", as_text((*criteria)[best])},
                {"legend", *criteria},
                {"confidence", weights[best] / total}};
}

// The state's blank-separated pieces: easy to count by hand in a test.
std::size_t token_count(std::string_view text) {
    std::size_t n = 0;
    bool in_word = false;
    for (unsigned char c : text) {
        bool space = std::isspace(c) != 0;
        if (!space && !in_word) ++n;
        in_word = !space;
    }
    return n;
}

}  // namespace

const Tool kDecideTools[1] = {
    {"decide",
     "Answer typed questions about a piece of text: yes/no, pick-one and score, with probabilities.",
     R"({"type":"object","properties":{"state":{"type":["string","object","array"]},"questions":{"type":"object"},"model":{"type":"string"}},"required":["state","questions"]})",
     decide},
};

Answer decide(const std::filesystem::path&, const Json& args) {
    auto questions = args.find("questions");
    if (questions == args.end() || !questions->is_object() || questions->empty())
        return std::unexpected("decide: \"questions\" must be an object with at least one question");
    // The state must be present, as the schema requires: at() throws on a missing key.
    const std::string state_text = as_text(args.at("state"));
    Words state = words_of(state_text);

    Json answers = Json::object();
    for (const auto& [name, question] : questions->items()) {
        // Stays empty for a question that is not an object or has no string type, which leads to
        // the error branch below. The three answer functions can therefore rely on getting an
        // object.
        std::string type;
        if (question.is_object())
            if (auto t = question.find("type"); t != question.end() && t->is_string()) type = t->get<std::string>();
        Answer answer = type == "noul"     ? Answer(yes_no(state, question))
                        : type == "choice" ? choice(state, name, question)
                        : type == "score"  ? score(state, name, question)
                                           : std::unexpected(fmt::format(
                                                 "decide: the question \"{}\" has no known type (noul, choice or score)", name));
        if (!answer) return answer;
        answers[name] = std::move(*answer);
    }
    std::string model = "overlap-1";
    // The name is only echoed in meta; it does not change how answers are weighed.
    if (auto m = args.find("model"); m != args.end() && m->is_string() && !m->get<std::string>().empty())
        model = m->get<std::string>();
    std::size_t tokens = token_count(state_text);
    Json decision{{"answers", answers},
                  {"meta", {{"model", model}, {"provider", "the stand-in"}}},
                  {"usage", {{"input_tokens", tokens}, {"cost_usd", static_cast<double>(tokens) * kDollarsPerToken}}}};
    return Json{{"result", decision.dump(-1, ' ', false, Json::error_handler_t::replace)}};
}

}  // namespace orvane::standin
