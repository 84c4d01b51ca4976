#include "mcp/request_id.h"

#include <map>
#include <memory>

#include "json_text.h"
#include "output.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

// One value of a captured id: a scalar's text, or a container of values.
struct IdValue {
    enum class Kind { scalar, array, object } kind = Kind::scalar;
    std::string text;
    std::vector<IdValue> items;
    std::map<std::string, IdValue> members;  // key order, as every object the server writes
    std::string pending_key;

    std::string render() const {
        if (kind == Kind::scalar) return text;
        std::string out(1, kind == Kind::array ? '[' : '{');
        bool first = true;
        auto comma = [&] {
            if (!first) out += ',';
            first = false;
        };
        if (kind == Kind::array)
            for (const auto& item : items) comma(), out += item.render();
        else
            for (const auto& [key, value] : members) comma(), out += dump_compact(json(key)) + ':' + value.render();
        out += kind == Kind::array ? ']' : '}';
        return out;
    }
};

// Walks a parsed message and keeps, for each request object in it, the text of its last "id".
class IdCapture final : public nlohmann::json_sax<json> {
public:
    std::vector<std::optional<std::string>> ids;

    bool null() override { return scalar("null"); }
    bool boolean(bool v) override { return scalar(v ? "true" : "false"); }
    bool number_integer(number_integer_t v) override { return scalar(std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(std::to_string(v)); }
    bool number_float(number_float_t, const string_t& text) override { return scalar(text); }
    bool string(string_t& v) override { return scalar(dump_compact(json(v))); }
    bool binary(binary_t&) override { return scalar("null"); }
    bool start_object(std::size_t) override { return open(IdValue::Kind::object); }
    bool start_array(std::size_t) override { return open(IdValue::Kind::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (!stack_.empty()) {
            stack_.back()->pending_key = k;
            return true;
        }
        at_id_ = depth_ == request_depth() && k == "id";
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Members of a request object sit one level inside it: depth 1 alone, 2 in a batch.
    std::size_t request_depth() const { return batch_ ? 2 : 1; }

    // A value at depth 1 of a batch is the next request, whatever it is.
    void element_starts() {
        if (batch_ && depth_ == 1) ids.emplace_back();
    }

    IdValue* place(IdValue value) {
        IdValue& parent = *stack_.back();
        if (parent.kind == IdValue::Kind::array) {
            parent.items.push_back(std::move(value));
            return &parent.items.back();
        }
        auto& slot = parent.members[parent.pending_key];
        slot = std::move(value);
        return &slot;
    }

    bool scalar(std::string text) {
        if (!stack_.empty()) {
            place(IdValue{IdValue::Kind::scalar, std::move(text), {}, {}, {}});
            return true;
        }
        element_starts();
        if (at_id_) {
            at_id_ = false;
            ids.back() = std::move(text);
        }
        return true;
    }

    bool open(IdValue::Kind kind) {
        if (!stack_.empty()) {
            stack_.push_back(place(IdValue{kind, {}, {}, {}, {}}));
            return true;
        }
        if (at_id_) {
            at_id_ = false;
            root_ = std::make_unique<IdValue>(IdValue{kind, {}, {}, {}, {}});
            stack_.push_back(root_.get());
            return true;
        }
        if (depth_ == 0) {
            batch_ = kind == IdValue::Kind::array;
            if (!batch_) ids.emplace_back();
        } else {
            element_starts();
        }
        ++depth_;
        return true;
    }

    bool close() {
        if (!stack_.empty()) {
            stack_.pop_back();
            if (stack_.empty()) ids.back() = root_->render();
            return true;
        }
        --depth_;
        return true;
    }

    std::size_t depth_ = 0;
    bool batch_ = false;
    bool at_id_ = false;
    std::unique_ptr<IdValue> root_;
    std::vector<IdValue*> stack_;
};

}  // namespace

bool id_needs_exact_text(const json& id) {
    if (id.is_number_float()) return true;
    if (id.is_structured())
        for (const auto& item : id)
            if (id_needs_exact_text(item)) return true;
    return false;
}

std::vector<std::optional<std::string>> exact_id_texts(std::string_view text) {
    IdCapture capture;
    try {
        json::sax_parse(text, &capture);
    } catch (const std::exception&) {
        // Only reached for text that did not parse, which callers never pass.
    }
    return std::move(capture.ids);
}

namespace {

// The compact text of an answer, given room for a typical one at once: growing by doubling
// would copy it several times over.
std::string answer_compact(const json& envelope) {
    constexpr std::size_t kTypicalAnswer = 24 * 1024;
    std::string text;
    text.reserve(kTypicalAnswer);
    append_json(text, envelope, -1);
    return text;
}

}  // namespace

std::string envelope_text(const json& envelope, const std::optional<std::string>& id_text) {
    if (!id_text || !envelope.is_object() || !envelope.contains("id")) return answer_compact(envelope);
    // Keys come out in byte order: a result envelope opens with its id, an error envelope ends
    // with its id and "jsonrpc", so the id's place is fixed and nothing else is touched.
    json copy = envelope;
    copy["id"] = nullptr;
    std::string text = dump_compact(copy);
    constexpr std::string_view kHead = "{\"id\":null,";
    constexpr std::string_view kTail = ",\"id\":null,\"jsonrpc\":\"2.0\"}";
    if (text.starts_with(kHead)) return "{\"id\":" + *id_text + "," + text.substr(kHead.size());
    if (text.ends_with(kTail))
        return text.substr(0, text.size() - kTail.size()) + ",\"id\":" + *id_text + ",\"jsonrpc\":\"2.0\"}";
    return dump_compact(envelope);
}

}  // namespace orvane::mcp
