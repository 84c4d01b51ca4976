/*
 * Replaces values that look like credentials in URLs and command lines with a fixed mask, leaving
 * the surrounding text as it was. What counts as a secret is decided by the name beside the value,
 * through names_a_secret, or by the value's place as the password in a URL. mask_url_secrets first
 * runs mask_url_passwords and then treats path and query separately. mask_command_secrets walks
 * the words from left to right, carrying a little state for values that follow their name, and
 * hands words containing URLs to mask_url_secrets.
 */
#include "secret_masking.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace orvane {

namespace {

constexpr std::string_view kMaskingSpace = " \t\n\r\f\v";

bool masking_space(char c) { return kMaskingSpace.find(c) != std::string_view::npos; }

std::string masking_lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A word that can be a name (of a path segment, a variable, a header), not a value.
bool masking_name_like(std::string_view s) {
    if (s.empty() || s.size() > 40) return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.'; });
}

// Where the authority after "://" at `scheme_end` ends: a path, a query, a fragment, a blank
// or a quote.
std::size_t masking_authority_end(std::string_view text, std::size_t start) {
    std::size_t i = start;
    while (i < text.size() && std::string_view("/?#\"'<>").find(text[i]) == std::string_view::npos &&
           !masking_space(text[i]))
        ++i;
    return i;
}

// `name=value` with `name` saying secret becomes `name=***`; anything else stays.
std::string masking_assignment(std::string_view piece) {
    // The split is at the first '=', so "token=a=b" becomes "token=***". A piece with nothing
    // before or after that '=' is returned unchanged.
    auto eq = piece.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == piece.size()) return std::string(piece);
    if (!names_a_secret(piece.substr(0, eq))) return std::string(piece);
    return std::string(piece.substr(0, eq + 1)) + std::string(kMaskedSecret);
}

// Empty parts are kept, so joining the parts with the separator gives the input back: "a//b"
// yields "a", "" and "b". The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> masking_split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto p = s.find(sep);
        parts.push_back(s.substr(0, p));
        if (p == std::string_view::npos) return parts;
        s.remove_prefix(p + 1);
    }
}

std::string masking_path(std::string_view path) {
    auto segments = masking_split(path, '/');
    std::string out;
    bool mask_next = false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        std::string_view seg = segments[i];
        if (i) out += '/';
        if (mask_next && !seg.empty()) {
            out += kMaskedSecret;
            mask_next = false;
            continue;
        }
        mask_next = false;
        if (seg.find('=') != std::string_view::npos) {
            out += masking_assignment(seg);
            continue;
        }
        out += seg;
        // «/token/VALUE»: a segment that is a secret's name holds the secret in the next one.
        mask_next = masking_name_like(seg) && names_a_secret(seg);
    }
    return out;
}

std::string masking_query(std::string_view query) {
    std::string out;
    bool first = true;
    for (std::string_view pair : masking_split(query, '&')) {
        if (!first) out += '&';
        first = false;
        out += masking_assignment(pair);
    }
    return out;
}

// Strips quotes around a command-line word, so `"--token=x"` is read as its inside.
struct MaskingQuoted {
    std::string_view open, inside, close;
};

// The three views put together are the original word, which lets callers write the quotes back
// around a mask. A trailing comma goes to the closing part too: "--token=x", gives --token=x as
// the inside. For a word made only of quotes the inside is empty.
MaskingQuoted masking_unquote(std::string_view word) {
    std::size_t b = 0, e = word.size();
    while (b < e && (word[b] == '"' || word[b] == '\'')) ++b;
    while (e > b && (word[e - 1] == '"' || word[e - 1] == '\'' || word[e - 1] == ',')) --e;
    return {word.substr(0, b), word.substr(b, e - b), word.substr(e)};
}

bool masking_auth_scheme(std::string_view word) {
    const std::string w = masking_lower(word);
    return w == "bearer" || w == "basic" || w == "token" || w == "digest";
}

}  // namespace

// Matches by substring after lower-casing, so "X-Api-Key" and "access_token" count, and so does a
// longer word that happens to contain one, such as "keyboard".
bool names_a_secret(std::string_view name) {
    static constexpr std::array<std::string_view, 6> kWords = {"key", "token", "secret", "password", "passwd", "auth"};
    const std::string n = masking_lower(name);
    return std::any_of(kWords.begin(), kWords.end(), [&](std::string_view w) { return n.find(w) != std::string::npos; });
}

std::string mask_url_passwords(std::string_view text) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t p = text.find("://"); p != std::string_view::npos; p = text.find("://", p)) {
        const std::size_t start = p + 3;
        const std::size_t end = masking_authority_end(text, start);
        const std::string_view authority = text.substr(start, end - start);
        // The last '@' and the first ':' are taken, so a password that contains either character
        // is covered whole. An empty password, as in "user:@host", is left alone.
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            if (auto colon = authority.find(':'); colon != std::string_view::npos && colon + 1 < at) {
                out.append(text.substr(copied, start + colon + 1 - copied));
                out += kMaskedSecret;
                copied = start + at;
            }
        }
        // The search resumes at the end of the authority, which lies past this "://", so the loop
        // always advances.
        p = end;
    }
    out.append(text.substr(copied));
    return out;
}

std::optional<std::string> mask_url_passwords_of(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return mask_url_passwords(*text);
}

std::string mask_url_secrets(std::string_view url) {
    const std::string masked = mask_url_passwords(url);
    std::string_view rest = masked;
    std::string out;
    std::size_t path_from = 0;
    if (auto p = rest.find("://"); p != std::string_view::npos) path_from = masking_authority_end(rest, p + 3);
    else path_from = std::min(rest.find_first_of("/?#"), rest.size());
    out.append(rest.substr(0, path_from));
    rest.remove_prefix(path_from);

    // The '#' is found before the '?' because a question mark after it belongs to the fragment,
    // not to a query.
    const std::size_t hash = rest.find('#');
    std::string_view fragment = hash == std::string_view::npos ? std::string_view{} : rest.substr(hash);
    rest = rest.substr(0, hash);
    const std::size_t q = rest.find('?');
    out += masking_path(rest.substr(0, q));
    if (q != std::string_view::npos) {
        out += '?';
        out += masking_query(rest.substr(q + 1));
    }
    out.append(fragment);
    return out;
}

std::optional<std::string> mask_url_secrets_of(const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    return mask_url_secrets(*url);
}

std::string mask_command_secrets(std::string_view command) {
    std::string out;
    // How many of the next words are a secret's value: after «--token» one; after
    // «Authorization:» one, past an optional «Bearer».
    bool mask_next = false;
    // Set only when a header name ended its word, where one scheme word may still stand before the
    // value.
    bool after_header = false;
    std::size_t i = 0;
    while (i < command.size()) {
        // Blanks are copied one by one, so the command's original spacing survives.
        if (masking_space(command[i])) {
            out += command[i++];
            continue;
        }
        std::size_t end = i;
        while (end < command.size() && !masking_space(command[end])) ++end;
        const std::string_view word = command.substr(i, end - i);
        i = end;
        const auto [open, inside, close] = masking_unquote(word);

        // In "Authorization: Bearer abc" the first word sets both flags, "Bearer" is printed and
        // clears after_header, and "abc" is masked. A word starting with '-' is read as the next
        // option instead of a value.
        if (mask_next && !inside.empty() && !inside.starts_with("-")) {
            if (after_header && masking_auth_scheme(inside)) {
                out += word;  // «Bearer»: the token is the next word
                after_header = false;
                continue;
            }
            out.append(open);
            out += kMaskedSecret;
            out.append(close);
            mask_next = after_header = false;
            continue;
        }
        // The flags reach one word ahead; this word was not taken as a value, so they are dropped
        // before it is read in its own right.
        mask_next = after_header = false;

        if (inside.starts_with("-")) {
            // Removes the leading dashes. A word of dashes alone leaves an empty option, which
            // sets no flag below.
            std::string_view option = inside.substr(inside.find_first_not_of('-') == std::string_view::npos
                                                        ? inside.size()
                                                        : inside.find_first_not_of('-'));
            if (auto eq = option.find('='); eq != std::string_view::npos) {
                if (names_a_secret(option.substr(0, eq)) && eq + 1 < option.size()) {
                    // Keeps the word through its '='. For "--token=x" in quotes that is 1 quote, 2
                    // dashes, 5 letters and the '=', 9 characters, and the closing quote is put
                    // back after the mask.
                    out.append(word.substr(0, open.size() + (inside.size() - option.size()) + eq + 1));
                    out += kMaskedSecret;
                    out.append(close);
                } else {
                    out += mask_url_secrets(word);
                }
                continue;
            }
            out += word;
            mask_next = !option.empty() && names_a_secret(option);
            continue;
        }
        // «Authorization: Bearer x» and «X-Api-Key:x», as a header given to a proxy.
        if (auto colon = inside.find(':');
            colon != std::string_view::npos && inside.find("://") == std::string_view::npos &&
            masking_name_like(inside.substr(0, colon)) && names_a_secret(inside.substr(0, colon))) {
            // Words containing "://" do not get here, so the colon of a URL scheme is not mistaken
            // for the one after a header name.
            if (colon + 1 == inside.size()) {
                out += word;
                mask_next = after_header = true;
            } else if (masking_auth_scheme(inside.substr(colon + 1))) {
                out += word;
                // The scheme is already in this word, so after_header stays off and the very next
                // word is taken as the value.
                mask_next = true;
            } else {
                out.append(word.substr(0, open.size() + colon + 1));
                out += kMaskedSecret;
                out.append(close);
            }
            continue;
        }
        if (auto eq = inside.find('='); eq != std::string_view::npos && masking_name_like(inside.substr(0, eq))) {
            if (names_a_secret(inside.substr(0, eq)) && eq + 1 < inside.size()) {
                out.append(word.substr(0, open.size() + eq + 1));
                out += kMaskedSecret;
                out.append(close);
                continue;
            }
        }
        out += inside.find("://") != std::string_view::npos ? mask_url_secrets(word) : std::string(word);
    }
    return out;
}

std::optional<std::string> mask_command_secrets_of(const std::optional<std::string>& command) {
    if (!command) return std::nullopt;
    return mask_command_secrets(*command);
}

}  // namespace orvane
