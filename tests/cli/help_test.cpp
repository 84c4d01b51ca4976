// What --help, `orvane help` and a bare group print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_in_memory.h"

using orvane::testing::run_orvane;

namespace {

TEST(GroupHelp, EveryGroupAloneIsItsHelpAsEveryWayOfAskingIs) {
    const std::vector<std::vector<std::string>> groups = {
        {"flows"}, {"snippets"}, {"memory"}, {"meetings"}, {"library"}, {"tools"},
        {"email"}, {"calendar"}, {"slack"},  {"claude"},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.front());
        auto bare = run_orvane(group);
        EXPECT_EQ(bare.status, 0);
        EXPECT_EQ(bare.err, "");
        auto flag = run_orvane({group.front(), "--help"});
        auto asked = run_orvane({"help", group.front()});
        EXPECT_EQ(flag.status, 0);
        EXPECT_EQ(asked.status, 0);
        EXPECT_EQ(asked.out, flag.out);
        EXPECT_EQ(bare.out, flag.out);
        EXPECT_NE(flag.out.find("\nUsage: orvane " + group.front() + " "), std::string::npos) << flag.out;
    }
}

TEST(GroupHelp, EveryUsageLineNamesTheProgramHoweverTheHelpWasAskedFor) {
    const std::vector<std::vector<std::string>> asks = {
        {"help", "flows", "run"}, {"flows", "run", "--help"}, {"help", "todos", "add"},
        {"help", "email", "search"}, {"help", "list"}, {"help"},
    };
    for (const auto& ask : asks) {
        auto r = run_orvane(ask);
        EXPECT_EQ(r.status, 0) << ask.back();
        auto usage = r.out.find("Usage: ");
        ASSERT_NE(usage, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(usage, 14), "Usage: orvane ") << r.out;
    }
}

// One command of each family, whole: the facts of its options (REQUIRED, the values, the range)
// sit where a reader looks, beside each option.
TEST(CommandHelp, OneCommandOfEachFamilyTellsItsOptionsFacts) {
    struct Case {
        std::vector<std::string> command;
        std::string help;
    };
    const std::vector<Case> cases = {
        {{"create"}, R"help(Create a new routine (requires the Orvane app to be running)
Usage: orvane create [OPTIONS]

Options:
  --help                      Print help
  --name NAME REQUIRED        Routine name
  --prompt PROMPT REQUIRED    What the routine should do (its prompt)
  --description DESCRIPTION   Optional description
  --timezone TIMEZONE         IANA timezone, e.g. "Europe/Bucharest" (defaults to the system timezone)
  --intelligence INTELLIGENCE Intelligence level [default: fast] [one of: fast, smart]
  --engine ENGINE             Execution engine: claude (Claude Code subscription) or api (app API key) [one of: api, claude]
  --max-iterations MAX_ITERATIONS
                              Retry cap for goal routines: how many times it retries until its success criteria are met (scheduled routines ignore this) [default: 5] [1-20]
  --write-mode WRITE_MODE     Draft mode queues emails, messages, file writes and commands for your approval; autonomous runs them straight away [default: draft] [one of: autonomous, draft]
  --json                      Output as JSON
[Option Group: schedule]
  One of --schedule or --cron 
  [Exactly 1 of the following options is required]
  Options:
    --schedule SCHEDULE         Natural-language schedule, e.g. "every weekday at 9am"
    --cron CRON                 Exact cron expression, e.g. "0 9 * * 1-5"

)help"},
        {{"todos", "add"}, R"help(Add a to-do (requires the Orvane app to be running)
Usage: orvane todos add [OPTIONS] TEXT...

Positionals:
  TEXT TEXT ... REQUIRED      What to do, e.g. `orvane todos add Buy milk`

Options:
  --help                      Print help
  --due DUE                   When it is due: a date, "today", "tomorrow", "+3d", or a weekday
  --priority PRIORITY         How important it is [one of: high, medium, low]
  --json                      Output as JSON

)help"},
        {{"meetings", "show"}, R"help(Show one meeting's transcript and notes
Usage: orvane meetings show [OPTIONS] ID

Positionals:
  ID TEXT REQUIRED            Meeting id, or a unique id prefix of 4 or more characters

Options:
  --help                      Print help
  --full                      Print the full transcript without truncation
  --json                      Output as JSON

)help"},
        {{"flows", "connect"}, R"help(Connect one step to another
Usage: orvane flows connect [OPTIONS] FLOW FROM TO

Positionals:
  FLOW TEXT REQUIRED          Flow name or id
  FROM TEXT REQUIRED          Step the connection leads from
  TO TEXT REQUIRED            Step the connection leads to

Options:
  --help                      Print help
  --check CHECK               Plain-language condition the connection is gated on
  --on-fail ON_FAIL           What happens when the check says no (needs --check) [one of: halt, retry]
  --max-loops MAX_LOOPS       How many times a retry may send the earlier step back (needs --on-fail retry) [0-4294967295]
  --json                      Output as JSON

)help"},
        {{"snippets", "add"}, R"help(Add a snippet (requires the Orvane app to be running)
Usage: orvane snippets add [OPTIONS]

Options:
  --help                      Print help
  --name NAME REQUIRED        What to call it
  --keyword KEYWORD REQUIRED  The trigger you type, e.g. ";sig"
  --content CONTENT REQUIRED  The text it expands to, or "-" to read it from stdin

)help"},
        {{"email", "search"}, R"help(Search messages with a Gmail query (default: newer_than:1d)
Usage: orvane email search [OPTIONS] [QUERY]

Positionals:
  QUERY TEXT                  Gmail search query, e.g. "from:priya@example.com is:unread"

Options:
  --help                      Print help
  --limit LIMIT               Maximum number of messages [1-20]
  --account ACCOUNT           Only this inbox, by account email (default: all connected inboxes)
  --json                      Output as JSON

)help"},
        {{"claude", "terminal"}, R"help(Open a Claude Code session in your terminal
Usage: orvane claude terminal [OPTIONS] [PROMPT]

Positionals:
  PROMPT TEXT                 Prompt to start the session with

Options:
  --help                      Print help
  --dir DIR                   Folder to start in (defaults to the one set in Settings)
  --tab                       Open a tab instead of a new window, where the terminal supports it

)help"},
        {{"decide"}, R"help(Ask Vesk typed questions about a piece of text and get calibrated answers
Usage: orvane decide [OPTIONS] [STATE]

Positionals:
  STATE STATE                 The text to decide about. Omit when using --state-file

Options:
  --help                      Print help
  --state-file PATH           Read the state from a file instead of the argument ("-" reads stdin)
  --yes-no KEY=QUESTION       A yes/no question: key="question text". Repeatable
  --yes-no-true KEY=DESCRIPTION
                              What a yes means for a yes/no question: key="description". Repeatable
  --yes-no-false KEY=DESCRIPTION
                              What a no means for a yes/no question: key="description". Repeatable
  --choice KEY=QUESTION       A pick-one question: key="question text". Needs at least two --option flags with the same key. Repeatable
  --option KEY:OPTION=DESCRIPTION
                              One option of a choice question: key:option="description". The description may be empty. Repeatable
  --score KEY=QUESTION        A score question: key="question text". Needs at least two --level flags with the same key. Repeatable
  --level KEY=DESCRIPTION     One level of a score question, lowest first: key="description". Repeatable; order is the level order
  --model MODEL               Model id to send. Defaults to the route's own default
  --json                      Output as JSON

)help"},
        {{"skill"}, R"help(Print or install the AI agent skill for using Orvane
Usage: orvane skill [OPTIONS]

Options:
  --help                      Print help
  --install INSTALL           Install the skill into a directory. Creates <path>/use-orvane/SKILL.md

)help"},
        {{"notify"}, R"help(Send a push notification to your iPhone

The notification also lands in the Notifications list in the iOS app, so nothing is lost if the phone is locked or the banner is missed. Needs the Orvane app running and an account signed in. The Mac only sends; the list itself lives on the phone.
Usage: orvane notify [OPTIONS] BODY

Positionals:
  BODY TEXT REQUIRED          The notification body: one or two sentences

Options:
  --help                      Print help
  --title TITLE               Short headline. Defaults to "Orvane"
  --kind KIND                 What this is about [one of: task_done, routine_output, meeting_ready, todo_due, note]
  --link LINK                 Optional destination, as `output:<id>`, `meeting:<id>`, `todo:<id>`, or an https URL
  --json                      Output as JSON

)help"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.command;
        args.push_back("--help");
        auto r = run_orvane(args);
        EXPECT_EQ(r.status, 0) << c.command.front();
        EXPECT_EQ(r.out, c.help) << c.command.front();
    }
}

}  // namespace
