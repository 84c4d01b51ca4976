#pragma once
// A tool's result value: a JSON value, or records, which the answer is written from straight
// away (result_text.h) without building their JSON values. Either is read as JSON where the value
// itself is wanted (a long call's task, the tests); a record's JSON form is its --json form with
// its members in key order, as every object the server writes.
#include <concepts>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "knowledge_records.h"
#include "mcp/result_text.h"
#include "models.h"
#include "search.h"
#include "search_records.h"

namespace orvane::mcp {

// The member list of each record a tool answers with.
template <class Rec> void record_members(Rec& j, const Routine& r) { routine_members(j, r); }
template <class Rec> void record_members(Rec& j, const RoutineOutput& o) { output_members(j, o); }
template <class Rec> void record_members(Rec& j, const Meeting& m) { meeting_members(j, m); }
template <class Rec> void record_members(Rec& j, const Todo& t) { todo_members(j, t); }
template <class Rec> void record_members(Rec& j, const LibraryItem& i) { library_item_members(j, i); }
template <class Rec> void record_members(Rec& j, const MemoryChunkHit& h) { memory_hit_members(j, h); }
template <class Rec> void record_members(Rec& j, const LibrarySearchHit& h) { library_hit_members(j, h); }

// The value of `form` with its objects' members in key order, its strings moved rather than
// copied (the library's own conversion copies every one).
nlohmann::json sorted_form(nlohmann::ordered_json&& form);

// A record's JSON form (as --json prints it) with its members in key order.
template <class T>
nlohmann::json sorted(const T& record) {
    if constexpr (requires { { to_json(record) } -> std::convertible_to<nlohmann::ordered_json>; }) {
        return sorted_form(nlohmann::ordered_json(to_json(record)));
    } else {
        nlohmann::ordered_json form;
        to_json(form, record);
        return sorted_form(std::move(form));
    }
}
template <class T>
nlohmann::json sorted_list(const std::vector<T>& records) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& r : records) list.push_back(sorted(r));
    return list;
}

class ToolValue {
public:
    ToolValue(nlohmann::json value) : json_(std::move(value)) {}  // NOLINT: every tool answers JSON

    // One record, or a list of them.
    template <class T>
    static ToolValue record(T one) {
        return ToolValue(std::make_shared<const One<T>>(std::move(one)));
    }
    template <class T>
    static ToolValue records(std::vector<T> list) {
        return ToolValue(std::make_shared<const List<T>>(std::move(list)));
    }

    bool is_object() const { return written_ ? written_->is_object() : json_.is_object(); }
    bool is_null() const { return !written_ && json_.is_null(); }

    // The value as JSON.
    nlohmann::json to_json() const& { return written_ ? written_->value() : json_; }
    nlohmann::json to_json() && { return written_ ? written_->value() : std::move(json_); }
    std::string dump() const { return to_json().dump(); }
    bool operator==(const nlohmann::json& other) const { return to_json() == other; }

    // Appends the value's text in `form`.
    void append_text(std::string& out, ResultForm form) const {
        if (written_) written_->append(out, form);
        else append_result_json(out, json_, form);
    }

private:
    struct Written {
        virtual ~Written() = default;
        virtual void append(std::string& out, ResultForm form) const = 0;
        virtual nlohmann::json value() const = 0;
        virtual bool is_object() const = 0;
    };
    template <class T>
    struct One final : Written {
        explicit One(T r) : record(std::move(r)) {}
        void append(std::string& out, ResultForm form) const override {
            append_record_result(out, record, [](auto& j, const T& r) { record_members(j, r); }, form, 0);
        }
        nlohmann::json value() const override { return sorted(record); }
        bool is_object() const override { return true; }
        T record;
    };
    template <class T>
    struct List final : Written {
        explicit List(std::vector<T> l) : list(std::move(l)) {}
        void append(std::string& out, ResultForm form) const override {
            append_result_list(out, list, form, 0, [&](const T& r, int inner) {
                append_record_result(out, r, [](auto& j, const T& x) { record_members(j, x); }, form, inner);
            });
        }
        nlohmann::json value() const override { return sorted_list(list); }
        bool is_object() const override { return false; }
        std::vector<T> list;
    };

    explicit ToolValue(std::shared_ptr<const Written> written) : written_(std::move(written)) {}

    nlohmann::json json_;
    std::shared_ptr<const Written> written_;
};

}  // namespace orvane::mcp
