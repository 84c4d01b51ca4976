// The skill document: the whole command reference for AI agents, in the skill format agents read.
// Its examples are parsed against the command tree by a test, so they cannot drift from it.
#include "skill_document.h"

namespace orvane {

namespace {

// The placeholder that stands for the version in the template below. It is matched character for
// character, so a variant with inner spaces or small letters would stay in the finished document
// as it is. The template holds it twice: in the front matter's "version:" field and in the
// sentence saying which orvane the reference matches. Respelling it here means respelling both of
// those, or the search finds nothing and readers see the raw braces. Its length, 11 characters, is
// also how much each replacement removes.
constexpr std::string_view kVersionMark = "{{VERSION}}";

// A raw string, so quotes and backslashes reach the reader as typed: the \n in the printf example
// stays a backslash and an n, and the backslashes ending lines in the decide example do not join
// them. Only a closing parenthesis followed by skill and a quote ends it; anything before that,
// C++ comments included, is document text. The opening --- follows the parenthesis directly
// because front matter has to start at the first byte. Defaults and limits, such as "default 5"
// for outputs, are prose here and do not follow the code; some facts appear in both the command
// table and a section, so change both.
constexpr std::string_view kSkillTemplate = R"skill(---
name: use-orvane
description: >-
  Use the orvane CLI to access the user's Orvane macOS app - list and
  inspect scheduled AI routines, read their outputs, search shared memory,
  browse recorded meetings, manage their to-dos, and reach connected services
  (Gmail, Google Calendar, Slack) - and start Claude Code sessions in their
  terminal or browser, including goal sessions that keep working until done.
  Use when the user asks about their routines, automations, routine outputs,
  shared memory, meetings, to-dos or tasks, what is due today, emails,
  calendar, or Slack - wants to brainstorm with their local knowledge base
  (workspace notes) - or wants to open Claude Code somewhere or drive a goal
  to completion. "Run this prompt in the browser" or "ask the browser's
  Claude" means `claude browser` - Claude inside the user's own browser -
  never Playwright or a browser-automation MCP.
metadata:
  version: {{VERSION}}
  requires:
    bins:
      - orvane
---

# Using orvane

`orvane` is the command line of the Orvane macOS app. Through it you reach
what the app holds for the user: routines (scheduled or triggered AI jobs:
a prompt, a schedule or trigger, an engine and run settings), the outputs of
their past runs, the shared memory routines read and write, recorded
meetings, the Library of saved articles and notes, the to-do list, flows,
text snippets, the workspace of Markdown notes, and the services the user
has connected (Gmail, Google Calendar, Slack, custom MCP servers).

This reference matches orvane {{VERSION}}. `orvane --version` prints the
installed version; `orvane help <command>` or `orvane <command> --help`
prints the options of any command.

## Running orvane

```text
orvane <command> [options]
orvane <command> <subcommand> [options]
```

All options are long (`--json`, `--limit 5`); there are no one-letter
options. Quote any argument that has spaces in it.

**Environment.** `orvane` is a thin client. It reads the app's local SQLite
database (read-only) and, for actions, talks over a local Unix socket to the
running Orvane app, which does the work. It carries no network stack and no
credentials of its own: every email, calendar, Slack or model call is made by
the app with the user's connected accounts. Run it on the user's Mac, in the
user's own shell, never in a sandbox, a container or a CI runner: there it
finds neither the database nor the app.

- Reads work any time, with the app open or closed: `list`, `show`,
  `outputs`, `memory search`, `meetings`, `library`, `todos` (list, today,
  overdue, show, and `todos prompt` without a flag), `connectors`,
  `workspace` and `claude sessions`.
- Everything else needs the app running: routine actions (`create`, `edit`,
  `delete`, `enable`, `disable`, `run`), to-do changes and `todos run`,
  `flows` and `snippets` (reads included), the connector commands (`email`,
  `calendar`, `slack`, `tools`, `notify`, `decide`) and the launchers
  (`goal`, `claude terminal`, `claude browser`).
- When the app is not running, the command fails with a message that says
  so. Do not retry in a loop: ask the user to open the app (they can run
  `open -a Orvane`), then try once more.

`--json` works on every read command and on most others: the output is
pretty-printed JSON on stdout, and a failure additionally prints one line
`{"error":"..."}` on stdout. Progress notices ("Running ...") go to stderr,
so stdout stays parseable.

Exit status: 0 on success (also when a confirmation was answered no), 1 when
the command failed (the message is on stderr as `Error: ...`), 2 when the
arguments were wrong (unknown option, missing argument).

Destructive commands (`delete`, `flows delete`, `snippets delete`,
`todos delete`) ask `[y/N]` on a terminal. Without a terminal (an agent's
shell, a script) they refuse unless `--force` is given. Confirm with the user
before you pass `--force`.

Names are resolved for you: a routine by exact id, then by name (whole name,
letter case ignored); a to-do by id, then text substring, then id prefix; a
Library item by id prefix, then title substring. When a name matches several
things the command fails and lists the candidates with their ids: pick one
by id and run it again.

## Commands

| Command | Description |
|---|---|
| `list` | List all routines |
| `show <routine>` | Show one routine by name or id |
| `outputs <routine>` | Show recent outputs of a routine |
| `create` | Create a new routine (app must be running) |
| `edit <routine>` | Edit an existing routine (app must be running) |
| `delete <routine>` | Delete a routine (app must be running) |
| `enable <routine>` | Enable a routine (app must be running) |
| `disable <routine>` | Disable a routine (app must be running) |
| `run <routine>` | Run a routine immediately (app must be running) |
| `flows list` | List flows: routines chained into one graph (app must be running) |
| `flows show <flow>` | Steps, connections, checks, input question, last run |
| `flows create --name <n>` | Create a flow (app must be running) |
| `flows delete <flow>` | Delete a flow; its routines are kept (app must be running) |
| `flows rename <flow> <name>` | Rename a flow (app must be running) |
| `flows add-step <flow> <routine>` | Add a routine to a flow as a step |
| `flows remove-step <flow> <step>` | Remove a step; its routine is kept |
| `flows connect <flow> <from> <to>` | Connect two steps, optionally behind a check |
| `flows disconnect <flow> <from> <to>` | Remove a connection |
| `flows set-input <flow> --ask on\|off` | Ask for a sentence before the flow runs |
| `flows run <flow>` | Start a flow now (app must be running) |
| `flows trace <flow>` | What happened in a run, step by step |
| `snippets list` | List the text snippets the app expands as you type (app must be running) |
| `snippets show <snippet>` | Show one snippet, including its full text (app must be running) |
| `snippets add --name <n> --keyword <k> --content <t>` | Add a snippet; `--content -` reads stdin (app must be running) |
| `snippets edit <snippet>` | Change a snippet's name, keyword or text (app must be running) |
| `snippets delete <snippet>` | Delete a snippet; needs `--force` in a script (app must be running) |
| `snippets enable <snippet>` | Let one snippet expand again (app must be running) |
| `snippets disable <snippet>` | Stop one snippet from expanding (app must be running) |
| `snippets on` / `snippets off` | Turn expansion on or off everywhere (app must be running) |
| `snippets status` | Whether snippets expand, and how many there are (app must be running) |
| `memory search <query>` | Search shared memory |
| `meetings list` | List recorded meetings |
| `meetings show <id>` | Show one meeting's transcript and notes |
| `library list` | List captured Library items (articles, pages, notes) |
| `library show <id-or-title>` | Show one Library item; `--full` prints the note |
| `library search <query>` | Full-text search the Library |
| `todos` | List open to-dos (same as `todos list`) |
| `todos list` | List to-dos; `--all` includes completed ones |
| `todos today` | Open to-dos due today |
| `todos overdue` | Open to-dos whose due date has passed |
| `todos show <todo>` | Show one to-do in full, including its prompt |
| `todos add <text>` | Add a to-do (app must be running) |
| `todos done <todo>` | Mark a to-do done (app must be running) |
| `todos reopen <todo>` | Reopen a completed to-do (app must be running) |
| `todos edit <todo>` | Change text, due date, or priority (app must be running) |
| `todos prompt <todo>` | Print a to-do's attached prompt; `--set`/`--clear`/`--generate` change it (app must be running for those) |
| `todos run <todo>` | Run a to-do's prompt through the app's assistant (app must be running) |
| `todos delete <todo>` | Delete a to-do (app must be running) |
| `tools list` | List every tool the app exposes, with input schemas |
| `tools call <name>` | Call a tool by name with JSON arguments |
| `decide <text>` | Ask typed yes/no, pick-one and score questions about a piece of text (app must be running) |
| `connectors` | List connected services (Gmail, Calendar, Slack, MCP) |
| `workspace` | Show the knowledge base: root path and memory sections |
| `workspace path` | Print only the resolved workspace root path |
| `email search [query]` | Search Gmail through the app's connector |
| `email send` | Send an email through the app's Gmail connector |
| `email attachment` | Download an email attachment to a local folder |
| `calendar today` | Today's calendar events |
| `calendar week` | The next 7 days of calendar events |
| `slack read` | Recent Slack messages from connected channels |
| `goal <words...>` | Open a Claude Code session that keeps working until the goal is done (app must be running) |
| `claude terminal [prompt]` | Open Claude Code in a terminal window or tab (app must be running) |
| `claude browser <prompt>` | Send a prompt to Claude in the user's browser (app must be running) |
| `claude sessions` | List the Claude Code sessions running on this Mac |
| `agent-docs` | Print a CLAUDE.md snippet for AI coding agents |
| `mcp` | Start the stdio MCP server for AI agents |

### list

Every routine with its status (`active`, `paused`), schedule in words and
full id, ordered by id. Works with the app closed.

```bash
orvane list
orvane list --json
```

Routines that are not on a cron schedule show their trigger instead, for
example `on manual`, `on after routine`, `on file change`.

### show

One routine in full: id, status, schedule with its cron expression and time
zone (or its trigger), intelligence, write mode, retry cap, description,
connectors, timestamps, and the prompt.

```bash
orvane show "Morning brief"
orvane show 3f6c2a94-1d7e-4b8a-9f0e-6a2b7c1d9e55 --json
```

The argument is the routine's exact id or its whole name (letter case
ignored); there is no prefix matching. Two routines with the same name:
the error lists both ids, use one of them.

### outputs

The newest runs of a routine, newest first: status (`success`, `partial`,
`failed`, `deferred`), start time, output id, error message if any, and the
content. Long contents are cut at 2000 characters unless `--full` or
`--last` is given (the cut applies to `--json` too).

```bash
orvane outputs "Morning brief"
orvane outputs "Morning brief" --last
orvane outputs "Morning brief" --limit 3 --full
orvane outputs "Morning brief" --limit 10 --json
orvane outputs "Weekly report" --html > report.html
```

- `--last`: only the most recent output, in full.
- `--limit N`: how many outputs (default 5).
- `--html`: print only the fenced `html` block at the very end of the most
  recent output (a routine's visual report), nothing else, so it can be
  redirected into a file. Fails with "no visual (html) output found in this
  run" when there is none.

### create

Creates a routine in the app. `--name`, `--prompt` and exactly one of
`--schedule` or `--cron` are required; giving both is an error.

```bash
orvane create --name "Morning brief" --prompt "Summarize my unread email and today's meetings" --schedule "every weekday at 8am"
orvane create --name "Inbox sweep" --prompt "Archive newsletters older than a week" --cron "0 */2 * * *" --timezone "Europe/Bucharest"
orvane create --name "Weekly report" --prompt "Write the weekly status report" --schedule "weekly on friday at 4pm" --intelligence smart --engine claude --write-mode autonomous --json
```

Options and their defaults:

- `--name NAME`, `--prompt PROMPT` (required), `--description DESCRIPTION`.
- `--schedule SCHEDULE`: plain English, for example "every day at 9am",
  "daily at noon", "every weekday at 9:30am", "every monday at 8",
  "mondays at 8am", "every monday and thursday at 17:00",
  "weekly on friday at 4pm", "every hour", "every 30 minutes". Nothing more
  frequent than every minute.
- `--cron CRON`: an exact five-field cron expression ("0 9 * * 1-5").
- `--timezone TIMEZONE`: an IANA zone; defaults to the Mac's time zone.
- `--intelligence fast|smart`: default `fast`.
- `--engine claude|api`: `claude` runs through the user's Claude Code
  subscription, `api` through the API key configured in the app. Without
  it the app's own default applies.
- `--max-iterations N`: retry cap for goal routines, 1 to 20, default `5`
  (scheduled routines ignore it).
- `--write-mode draft|autonomous`: default `draft`, which queues emails,
  messages, file writes and commands for the user's approval; `autonomous`
  runs them straight away. Only choose `autonomous` when the user asked for
  it.

It prints `Created "<name>" (id: <id>)` and the schedule in words.

### edit

Changes only what you pass; at least one option is required. The options
are those of `create` (`--name`, `--prompt`, `--description`, `--schedule`
or `--cron`, `--timezone`, `--intelligence`, `--engine`, `--max-iterations`,
`--write-mode`, `--json`), none of them required.

```bash
orvane edit "Morning brief" --schedule "every weekday at 7:30am"
orvane edit "Morning brief" --prompt "Summarize unread email, today's meetings and overdue to-dos"
orvane edit "Inbox sweep" --name "Inbox cleanup" --write-mode draft --json
```

### delete

Deletes a routine and cannot be undone. Ask the user first; from a script or
an agent's shell it needs `--force`.

```bash
orvane delete "Inbox cleanup" --force
```

### enable / disable

Resume or pause a routine's schedule.

```bash
orvane disable "Morning brief"
orvane enable "Morning brief"
```

### run

Runs a routine now and waits until the run has finished (up to 10 minutes).
`--engine claude|api` overrides the engine for this run only.

```bash
orvane run "Morning brief"
orvane run "Morning brief" --engine api --json
```

It prints `Run finished: <status>`. Read the result with:

```bash
orvane outputs "Morning brief" --last
```

### flows - routines chained into one graph

A flow chains the user's routines into a graph: each step runs one routine,
and connections say what runs after what, optionally behind a
plain-language check judged before the next step runs. Every `flows` verb,
reads included, needs the app running.

Name things the way a person would: a flow by its name or the start of its
id, a step by the name of the routine it runs or by its step id, a run by
the start of its id. The app resolves them; when a name is ambiguous the
command fails with the candidates listed, so pick one and repeat.

```bash
# Build a flow: research, then a draft that a check gates
orvane flows create --name "Weekly newsletter" --schedule "every friday at 9am"
orvane flows add-step "Weekly newsletter" "Research topics"
orvane flows add-step "Weekly newsletter" "Draft newsletter"
orvane flows connect "Weekly newsletter" "Research topics" "Draft newsletter" --check "At least three topics with sources" --on-fail retry --max-loops 2

# Ask for a sentence each time it runs
orvane flows set-input "Weekly newsletter" --ask on --hint "This week's theme"

# Inspect, run, trace
orvane flows show "Weekly newsletter"
orvane flows run "Weekly newsletter" --input "AI tools for small teams"
orvane flows trace "Weekly newsletter"

# Change and tidy up
orvane flows list --json
orvane flows rename "Weekly newsletter" "Friday newsletter"
orvane flows disconnect "Friday newsletter" "Research topics" "Draft newsletter"
orvane flows remove-step "Friday newsletter" "Draft newsletter"
orvane flows set-input "Friday newsletter" --ask off
orvane flows delete "Friday newsletter" --force
```

- `--schedule` on `create`: plain words ("every weekday at 8am") or cron
  ("0 8 * * 1-5"); `--timezone` defaults to the Mac's. Without a schedule
  the flow runs only when someone runs it.
- `--check`: a plain-language condition on a connection; the next step only
  runs when the check says yes.
- `--on-fail halt`: when the check says no, stop this branch.
  `--on-fail retry`: send the earlier step back for another attempt, with the
  check's critique. `--max-loops N`: how many times a retry may send it back.
  These only mean something together with `--check` (and `--max-loops` with
  `retry`); the app decides.
- `flows run` returns at once with a run id (`Started "<flow>" (run: <id>)`);
  the flow keeps running in the app. Follow it with `flows trace`, which
  shows the latest run, or a given one with `--run <id>`.
- The app refuses loops and a step that already runs after another one;
  the error comes back unchanged.
- `flows delete` keeps the routines; it asks first, and needs `--force`
  without a terminal.

### snippets - keywords the app expands as you type

A snippet is a keyword and the text it stands for: the user types the
keyword anywhere on the Mac and the app pastes the text in its place. Every
verb needs the app running. Name a snippet by its name, its keyword or the
start of its id.

```bash
# Look
orvane snippets list
orvane snippets show ";sig"
orvane snippets status --json

# Add and change
orvane snippets add --name "Signature" --keyword sig --content "Best, Kestor"
printf 'Hi there,\n\nThanks for reaching out.\n' | orvane snippets add --name "Reply opener" --keyword ";hi" --content -
orvane snippets edit "Signature" --content "Best regards, Kestor"

# Switch one, or all
orvane snippets disable "Reply opener"
orvane snippets enable "Reply opener"
orvane snippets off
orvane snippets on

# Remove
orvane snippets delete "Reply opener" --force
```

- The app stores every keyword with a ";" prefix: `--keyword sig` is stored
  as `;sig`. Report the keyword the command printed, not the one you typed.
- `--content -` reads the text from stdin byte for byte: several lines,
  leading spaces and a final newline all survive. It must be valid UTF-8.
- `edit` needs at least one of `--name`, `--keyword`, `--content`; a
  snippet's on/off state is never part of an edit.
- `delete` asks first; from a script it needs `--force`.
- `on` / `off` is the master switch: while it is off nothing expands,
  whatever each snippet's own state. `status` tells both.
- The app refuses an empty text, a keyword with spaces, a keyword longer
  than 30 characters, and a keyword another snippet already uses; its
  message comes back unchanged.

### memory search

Full-text search of the shared memory that routines read and write. Each hit
shows its source file, heading and the matching text. `--limit` defaults
to 10.

```bash
orvane memory search "quarterly goals"
orvane memory search "travel preferences" --limit 5 --json
```

### meetings

Recorded meetings, newest first, and one meeting's notes and transcript. A
meeting is named by its exact id (from `meetings list`). Transcripts are
cut at 2000 characters unless `--full` is given.

```bash
orvane meetings list
orvane meetings list --limit 5 --json
orvane meetings show 8d1f6e3a-52b9-4c07-a1e4-93f2d6b0c718
orvane meetings show 8d1f6e3a-52b9-4c07-a1e4-93f2d6b0c718 --full --json
```

### library

The Library: articles, pages and notes the user captured, with summaries,
key points and tags. `library show` takes an id, a unique id prefix, or a
unique piece of the title; `--full` also prints the enriched note from the
workspace.

```bash
orvane library list
orvane library list --kind article --limit 10
orvane library show "pricing strategy"
orvane library show 5b2e --full
orvane library search "vector databases" --limit 5
orvane library show "pricing strategy" --json
```

### todos

The user's real task list: change only what the user asked for, and confirm
before deleting. Reading works with the app closed; every change and
`todos run` need it.

```bash
orvane todos
orvane todos list --all --limit 100
orvane todos today
orvane todos overdue --json
orvane todos show "dentist"
orvane todos add Call the bank about the card --due tomorrow --priority high
orvane todos add "Book flights to Lisbon" --due "next friday"
orvane todos done "dentist"
orvane todos reopen "dentist"
orvane todos edit "Lisbon" --text "Book flights and hotel in Lisbon" --due 2026-07-15
orvane todos edit "Lisbon" --clear-due --priority low
orvane todos delete "Lisbon" --force
```

- Order: open before completed; then dated before undated, soonest due
  first; then high, medium, low, none; newest first last.
- A to-do is named by its id, a unique piece of its text, or a unique id
  prefix. `reopen` looks among completed to-dos, every other command among
  open ones.
- `--due` accepts 2026-07-15, today, tomorrow, +3d, in 3 days, monday (or
  next monday): full day names only, the next such day after today.
- `--priority` accepts high, medium, low (or 1, 2, 3).
- `edit` takes `--text`, `--due` or `--clear-due`, `--priority` or
  `--clear-priority` (at least one). Each change is its own call to the app,
  applied in that order; the first failure stops the rest.
- `delete` asks first; without a terminal it needs `--force`.
- Bad dates and priorities are reported before anything reaches the app.

#### Prompts attached to a to-do

A to-do can carry a prompt: what an assistant should do to get it done.

```bash
orvane todos prompt "Lisbon"
orvane todos prompt "Lisbon" --set "Find direct flights under 300 EUR for the first week of July"
orvane todos prompt "Lisbon" --generate
orvane todos prompt "Lisbon" --clear
```

Without a flag it prints the prompt (or a hint on stderr when there is none)
and works with the app closed. `--set`, `--clear` and `--generate` change it
through the app; give only one of them. `--generate` drafts a prompt
from the to-do and recent notes.

#### Running a to-do

```bash
orvane todos run "Lisbon"
orvane todos run "Lisbon" --done --json
```

`todos run` sends the to-do's prompt to the app's assistant and waits for
the answer (up to 10 minutes). It is a real agent turn that can take
minutes: run it once and wait, never poll or start it twice. `--done` marks
the to-do done when the run finishes.

### tools

The app exposes its abilities as named tools (Gmail, Calendar, Slack, MCP
servers, memory, and more). `tools list` shows every tool with its input
schema (`--json` for the schemas); `tools call` calls one with `--args` as a
JSON object (default `{}`). Both need the app.

```bash
orvane tools list
orvane tools list --json
orvane tools call get_gmail_messages --args '{"query": "is:unread", "max_results": 5}'
orvane tools call save_memory_file --args '{"path": "projects/lisbon.md", "content": "# Lisbon trip\n"}' --json
```

`--args` that is not valid JSON, or not an object, is refused before
anything is sent. In text mode the tool's `result` text is printed; `--json`
prints the whole answer.

To send the user a push notification on their iPhone (it also lands in the
iOS app's Notifications list), use `notify`:

```bash
orvane notify "The weekly report is ready" --title "Report" --kind task_done
orvane notify "Your meeting notes are in" --link meeting:8d1f6e3a-52b9-4c07-a1e4-93f2d6b0c718
```

`--kind` is one of task_done (default), routine_output, meeting_ready,
todo_due, note; `--link` is `output:<id>`, `meeting:<id>`, `todo:<id>` or an
https URL. It needs the app running and an account signed in.

### decide - typed answers about a piece of text

`decide` asks a fast classifier typed questions about a text and prints
calibrated answers. Use it for triage, routing, classification and scoring,
not for writing prose: it is not a chat model. The app sends the text to the
decision provider the user has a key for (Corvel or OpenRouter), so it
needs the app running and such a key.

Three kinds of question, each named by you (`key=`), answered under that
name:

- `--yes-no key="question"`, optionally with `--yes-no-true key="what a yes
  means"` and `--yes-no-false key="what a no means"`.
- `--choice key="question"` with at least two `--option key:name="description"`
  (the description may be empty).
- `--score key="question"` with at least two `--level key="description"`,
  lowest level first.

Every flag is repeatable, so one call can ask several questions. Everything
is checked before sending: no text, no question, two questions with one
name, a choice with one option, a score with one level, a detail flag naming
an unknown question or one of the wrong kind, an empty level description.
The message says what to fix.

```bash
orvane decide "Hi, the March invoice was charged twice. Please refund one before Friday." \
  --yes-no urgent="Does this need a reply today?" \
  --choice team="Which team should own this?" \
  --option team:billing="Payments, invoicing, refunds" \
  --option team:support="Everything else" \
  --score anger="How upset is the sender?" \
  --level anger="Calm" --level anger="Annoyed" --level anger="Very angry"
```

prints a table, one row per question in the order asked, and a footer:

```text
QUESTION  ANSWER   NUMBER     CONFIDENCE  ALSO
urgent    yes      0.82       n/a         at or above 0.5
team      billing  0.91       0.88        support 0.09
anger     Annoyed  1.10 of 2  0.74        level 1

Answered by vesk-1.13.0 via Corvel. 312 input tokens, $0.000013.
```

NUMBER is the probability of the answer (yes/no, choice) or the score on
the level scale (score). CONFIDENCE is "n/a" for yes/no questions, whose
probability already is the confidence, and "unknown" when the provider gave
none. ALSO lists the other options' probabilities, or the level number.

```bash
orvane decide --state-file ticket.txt --yes-no spam="Is this spam?" --json
orvane decide "Ship it tonight?" --yes-no risky="Is this risky?" --model vesk-1.13.0
```

- `--state-file PATH` reads the text from a file instead of the argument
  (give one or the other).
- `--model` sends a model id; without it the provider's default is used.
- `--json` prints the whole decision, every probability included.

### connectors

The services the user connected in the app, from the local database (the app
may be closed): NAME, ACCOUNT, TYPE.

```bash
orvane connectors
orvane connectors --json
```

An MCP server appears under the name the user gave it (`server_name`), with
the address or command it talks to in ACCOUNT. `--json` carries `provider`
and `server_name`; the address (`server_endpoint`) is host and path only:
credentials and any token in the query string are removed.

### workspace - the user's knowledge base

The Orvane workspace is plain Markdown files in section folders (the user's
notes about themselves, shared memory, Library notes), indexed by the app.

```bash
orvane workspace
orvane workspace --json
orvane workspace path
```

To brainstorm with the user's knowledge:

1. Map it: `orvane workspace` lists each section with its file count, last
   change and most recent files.
2. Read and grep the files directly in the folder `orvane workspace path`
   prints; they are ordinary Markdown.
3. Search the index: `orvane memory search "<query>"`.
4. Write conclusions back: as a Markdown file in the right section, or
   through the app with the `save_memory_file` tool
   (`orvane tools call save_memory_file --args '{...}'`).

### email

Works through the app's Gmail connector. When several accounts are
connected, all are searched unless `--account` names one.

```bash
orvane email search
orvane email search "from:dana@example.com is:unread" --limit 5
orvane email search "invoice newer_than:30d" --account me@example.com --json
orvane email send --to dana@example.com --subject "Lisbon dates" --body "Does the first week of July work for you?"
orvane email send --to team@example.com --cc dana@example.com --cc lee@example.com --subject "Report" --body "Attached." --attach /Users/me/Documents/report.pdf
orvane email attachment --query "invoice newer_than:30d" --pattern .pdf
orvane email attachment --message-id 18f2a7c4e9b1d036 --attachment-id ANGjdJ8 --output documents
```

- `email search` without a query uses "newer_than:1d"; `--limit` is
  clamped to 1-20 (default 10). Results carry message ids and attachment
  ids for `email attachment`.
- Always confirm recipient, subject and body with the user before
  `email send`. `--cc`, `--bcc` and `--attach` are repeatable; attachments
  are absolute paths of at most 25 MB each.
- `email attachment` finds the message by `--message-id` or by `--query`
  (not both). `--output` accepts downloads (the default), documents,
  desktop, or an absolute path under the home folder.

### calendar

Google Calendar through the app's connector.

```bash
orvane calendar today
orvane calendar week --account me@example.com
orvane calendar today --json
```

### slack

Recent Slack messages through the app's connector.

```bash
orvane slack read
orvane slack read --channel C04ABCD1234 --channel C05EFGH5678 --limit 20
orvane slack read --json
```

`--limit` is messages per channel, clamped to 1-200 (default 5); without
`--channel` the connected channels are read.

### claude - start Claude Code sessions

```bash
orvane claude terminal
orvane claude terminal "Fix the failing tests in this repo" --dir ~/code/shop --tab
orvane claude browser "Summarize the open pull requests on this page" --url https://github.com/pulls
orvane claude browser "Compare these two offers" --open-panel
orvane claude sessions
orvane claude sessions --json
```

- `claude terminal` opens a Claude Code session in the user's terminal,
  optionally with a first prompt and a folder (`--dir`, default from the
  app's Settings). `--tab` opens a tab instead of a window in terminals that
  support tabs. Needs the app; scriptable terminals need the Automation
  permission, Warp needs Accessibility.
- `claude browser` types a prompt into Claude inside the user's own browser,
  where it can act on pages the user is already signed into (`--url` opens a
  page first). Needs the app and the Accessibility permission. When the user
  asks to run something "in the browser", use this rather than page
  automation.
- `claude sessions` lists the Claude Code sessions running on this Mac (pid,
  running time, CPU, folder, and the last thing the assistant said). It works
  without the app.
- Which terminal and browser are used, and extra arguments for `claude`,
  come from the app's settings.

Reading the output:

- `Sent to <app>.` (followed by how it was checked, for the browser): the
  prompt was read back out of Claude's composer before it was submitted.
- `Submitted to <browser>, not fully verified: ...` with a line
  `Verify: <screenshot path>`: the keystrokes were posted but nothing could
  be read back. Look at the screenshot before assuming it worked.
- To follow a browser instruction, wait 15 to 30 seconds and take a
  screenshot of the browser; nothing streams back.
- In Dia, the Claude session view is opened for you and `--open-panel` is
  ignored; in other browsers `--open-panel` is a blind toggle of the side
  panel, so only pass it when the panel is known to be closed.

### goal - a session that works until the goal is done

```bash
orvane goal create email aliases for my personal email
orvane goal "Get the staging deploy green" --dir ~/code/shop --tab
```

Opens a Claude Code terminal session with the goal armed as its stop
condition (`/goal`), briefed to work together with Claude in the browser,
verify each step, and keep going until the goal is done. All the trailing
words form the goal (quotes optional). `--dir` and `--tab` work as for
`claude terminal`. Needs the app running and the Accessibility permission.

### agent-docs

Prints the setup text for coding agents: how to install this skill, and a
snippet to paste into a CLAUDE.md. `skill` prints this reference, or
installs it.

```bash
orvane agent-docs
orvane skill
orvane skill --install ~/.claude/skills
```

### mcp

Starts the stdio MCP server (JSON-RPC, one message per line) for Claude
Code, Claude Desktop and other MCP clients. It exposes 42 tools over the
same reads and app requests as the commands, and runs until stdin closes.
Register it with the client rather than running it by hand.

```bash
orvane mcp
```
)skill";

}  // namespace

// Gives the text with its version placeholders still in it, for callers that need the document
// before a version is filled in. Nothing is copied: the view points at a string literal, which
// lasts as long as the program, so it may be kept. Text meant for readers comes from
// skill_document instead.
std::string_view skill_template() { return kSkillTemplate; }

// Fills the version into a fresh copy of the template by replacing each placeholder from front to
// back. The version goes in exactly as given, without quoting or checking. One of the places is a
// YAML field in the front matter, so it should be a single line: a line break in it would split
// that field. An empty version removes the placeholders and leaves "version: " with no value. The
// caller owns the returned string, and calls share no state that changes, so different versions
// can be rendered one after another.
std::string skill_document(std::string_view version) {
    // The replacements edit the text in place, which the constant template does not allow, so they
    // work on a copy. It also leaves the placeholders intact in the template for the next call.
    std::string doc(kSkillTemplate);
    // The next search starts just past the inserted version, so inserted text is not searched
    // again; restarting at the same position would never end if the version itself held the
    // placeholder. The step has to use the version's length, not the placeholder's, because the
    // replacement has already happened. With version "1.4.0", a mark at offset 100 turns 11
    // characters into 5 and the search resumes at 105; resuming at 111 would skip 6 characters
    // that were not looked at. If the version ended the text, the search would start at its very
    // end and simply find nothing.
    for (auto at = doc.find(kVersionMark); at != std::string::npos; at = doc.find(kVersionMark, at + version.size()))
        doc.replace(at, kVersionMark.size(), version);
    // With the two placeholders in the template, "1.4.0" makes the result 12 characters shorter
    // than the template, and a version longer than 11 characters makes it longer. Had the template
    // held no placeholder, the loop would not have run and this would be a plain copy. The
    // template's final line feed is kept, so the document already ends its last line.
    return doc;
}

}  // namespace orvane
