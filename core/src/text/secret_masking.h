#pragma once
// Secrets kept in stored text (a URL's password, an API key on a server's command line) shown
// as "***", so printing a record never puts a credential on the screen or into an agent.
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view kMaskedSecret = "***";

// Whether an option, variable or query name says it holds a secret: it contains key, token,
// secret, password, passwd or auth, in any letter case.
bool names_a_secret(std::string_view name);

// Each has an `_of` twin for an optional text: nothing stays nothing.

// Every URL in `text` with the password of its user information as "***"
// («https://reader:***@docs.example.com/a»); the user name, host and the rest stay.
std::string mask_url_passwords(std::string_view text);
std::optional<std::string> mask_url_passwords_of(const std::optional<std::string>& text);

// A URL with its password masked as above, and also the values of query parameters and of
// path segments that name a secret: «?token=***», «/api_key=***», «/token/***».
std::string mask_url_secrets(std::string_view url);
std::optional<std::string> mask_url_secrets_of(const std::optional<std::string>& url);

// A command line with the secrets in it masked: the value of an option whose name says secret
// («--api-key ***», «--token=***»), of a NAME=value word («API_KEY=***»), of a header naming
// one («Authorization: Bearer ***»), and the secrets of every URL in it. Everything else,
// spacing included, stays as stored.
std::string mask_command_secrets(std::string_view command);
std::optional<std::string> mask_command_secrets_of(const std::optional<std::string>& command);

}  // namespace orvane
