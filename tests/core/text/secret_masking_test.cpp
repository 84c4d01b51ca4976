#include <gtest/gtest.h>

#include "secret_masking.h"

using namespace orvane;

namespace {

struct MaskCase {
    std::string_view in;
    std::string_view out;
};

TEST(MaskUrlPasswords, HidesOnlyThePasswordOfEachUrl) {
    const MaskCase cases[] = {
        {"https://reader:pa55word@docs.example.com:8443/a/b?x=1", "https://reader:***@docs.example.com:8443/a/b?x=1"},
        {"https://reader@docs.example.com/a", "https://reader@docs.example.com/a"},  // no password
        {"https://reader:@docs.example.com/", "https://reader:@docs.example.com/"},  // an empty one
        {"https://docs.example.com/a@b:c", "https://docs.example.com/a@b:c"},      // @ in the path
        {"ftp://u:p:q@h", "ftp://u:***@h"},                                       // the password holds a colon
        {"https://a:b@c@host/x", "https://a:***@host/x"},                          // the last @ ends it
        {"see https://u:one@a.example and http://v:two@b.example/", "see https://u:***@a.example and http://v:***@b.example/"},
        {"no url at all", "no url at all"},
        {"", ""},
        {"://:x@", "://:***@"},
    };
    for (const auto& c : cases) EXPECT_EQ(mask_url_passwords(c.in), c.out) << c.in;
    EXPECT_EQ(mask_url_passwords_of(std::nullopt), std::nullopt);
}

TEST(MaskUrlSecrets, HidesSecretQueryValuesAndPathSegments) {
    const MaskCase cases[] = {
        {"https://mcp.example.com/sse?token=abc&mode=fast", "https://mcp.example.com/sse?token=***&mode=fast"},
        {"https://mcp.example.com/sse?API_KEY=abc#top", "https://mcp.example.com/sse?API_KEY=***#top"},
        {"https://mcp.example.com/v1/token/tk-SECRET9/sse", "https://mcp.example.com/v1/token/***/sse"},
        {"https://mcp.example.com/v1/api_key=SECRET9/sse", "https://mcp.example.com/v1/api_key=***/sse"},
        {"mcp.example.com/v1/token/SECRET9", "mcp.example.com/v1/token/***"},
        {"https://u:p@mcp.example.com/a/b", "https://u:***@mcp.example.com/a/b"},
        {"https://keys.example.com/a/b?q=1", "https://keys.example.com/a/b?q=1"},  // a host is not a name
        {"https://mcp.example.com/v1/token", "https://mcp.example.com/v1/token"},  // nothing after it
        {"https://mcp.example.com/mcp", "https://mcp.example.com/mcp"},
    };
    for (const auto& c : cases) EXPECT_EQ(mask_url_secrets(c.in), c.out) << c.in;
}

TEST(MaskCommandSecrets, HidesValuesNamedAsSecretsAndKeepsTheRest) {
    const MaskCase cases[] = {
        {"npx -y @acme/server --api-key sk-live-SECRET123 --port 8080", "npx -y @acme/server --api-key *** --port 8080"},
        {"server --token=abc --verbose", "server --token=*** --verbose"},
        {"API_KEY=sk-1 GITHUB_TOKEN=ghp_2 PORT=3 node s.js", "API_KEY=*** GITHUB_TOKEN=*** PORT=3 node s.js"},
        {"env DB_PASSWORD=hunter2 run", "env DB_PASSWORD=*** run"},
        {"mcp-remote https://h.example/sse?auth=x1&y=2", "mcp-remote https://h.example/sse?auth=***&y=2"},
        {"mcp-remote https://u:pw@h.example/token/t9", "mcp-remote https://u:***@h.example/token/***"},
        {"proxy --header Authorization: Bearer abc123 --x", "proxy --header Authorization: Bearer *** --x"},
        {"proxy --header X-Api-Key:abc123", "proxy --header X-Api-Key:***"},
        {"proxy --header \"Authorization:Bearer abc\"", "proxy --header \"Authorization:Bearer ***\""},
        {"server --secret \"two words\"", "server --secret \"*** words\""},
        {"server '--client-secret=abc'", "server '--client-secret=***'"},
        {"server --api-key --verbose", "server --api-key --verbose"},  // an option, not a value
        {"uvx  mcp-server-time   --local-timezone=UTC", "uvx  mcp-server-time   --local-timezone=UTC"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(mask_command_secrets(c.in), c.out) << c.in;
}

}  // namespace
