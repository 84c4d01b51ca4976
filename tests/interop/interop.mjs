// Connects the official MCP clients to `orvane mcp` over stdio and checks what an agent relies
// on: the connection, the 42 tools with compilable input schemas, protocol and tool errors, and
// then a call of every catalogue tool with valid arguments against the stand-in app, so a real
// client has touched the whole catalogue. It does so four times: the v1 client (the handshake
// era) and the v2 client in its legacy, auto and pinned 2026-07-28 modes; every structuredContent
// is checked against its tool's outputSchema with the SDK's own validator. Raw lines then check
// what the clients do not send: -32022, -32602 and a batch.
// Usage: node interop.mjs <orvane binary> <seeded data dir> <orvane-standin binary>
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { setTimeout as sleep } from "node:timers/promises";

import { Client as ClientV2 } from "@modelcontextprotocol/client";
import { StdioClientTransport as StdioClientTransportV2 } from "@modelcontextprotocol/client/stdio";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { AjvJsonSchemaValidator } from "@modelcontextprotocol/sdk/validation/ajv";
import Ajv from "ajv";
import { check, finish } from "./tap.mjs";

const [orvane, dataDir, standin] = process.argv.slice(2);
if (!orvane || !dataDir || !standin) {
  console.error("usage: node interop.mjs <orvane binary> <seeded data dir> <orvane-standin binary>");
  process.exit(2);
}


// The stand-in app answers on <data dir>/cli.sock while it runs.
const app = spawn(standin, ["serve", dataDir], { stdio: ["ignore", "ignore", "inherit"] });
const socket = join(dataDir, "cli.sock");
for (let i = 0; i < 100 && !existsSync(socket); i++) await sleep(50);
check("the stand-in app answers on its socket", existsSync(socket));

const serverParams = {
  command: orvane,
  args: ["mcp"],
  env: { ...process.env, ORVANE_DATA_DIR: dataDir },
  stderr: "inherit",
};

// The four ways a real client meets the server today.
const sessions = [
  {
    label: "v1",
    revision: "2025-11-25",
    make: () => [new Client({ name: "orvane-interop", version: "1.0.0" }), new StdioClientTransport(serverParams)],
  },
  ...[
    ["v2 legacy", { mode: "legacy" }, "2025-11-25"],
    ["v2 auto", { mode: "auto" }, "2026-07-28"],
    ["v2 pin", { mode: { pin: "2026-07-28" } }, "2026-07-28"],
  ].map(([label, versionNegotiation, revision]) => ({
    label,
    revision,
    make: () => [
      new ClientV2({ name: "orvane-interop", version: "2.0.0" }, { versionNegotiation }),
      new StdioClientTransportV2(serverParams),
    ],
  })),
];

// Never hang a test run on a silent server.
const watchdog = setTimeout(() => {
  console.log("not ok - the sessions did not finish within 300 seconds");
  app.kill();
  process.exit(1);
}, 300_000);

const outputValidator = new AjvJsonSchemaValidator();
let label = "";
let client;
let outputSchemas = new Map();  // tool name -> the SDK validator of its outputSchema
let typedResults = 0;  // results whose structuredContent was checked
let typedLists = 0;    // of them, arrays

// ---- one call of a catalogue tool -----------------------------------------------------------

const called = new Set();
const ajv = new Ajv({ strict: true, allowUnionTypes: true, allErrors: true });
const validators = new Map();  // tool name -> its compiled input schema

// Calls `name`; an answer is { value } (the result text parsed as JSON) or { error } (the
// failure text of a tool error). A call the server cannot route is reported and gives null.
// A call that is meant to be refused may break the schema on purpose (`offSchema`).
async function call(name, args, offSchema = false) {
  called.add(name);
  // Arguments are checked against the tool's own schema first, as a careful agent would.
  const fits = validators.get(name);
  if (!offSchema && fits && !fits(args)) check(`${label}: arguments for ${name} fit its schema`, false, ajv.errorsText(fits.errors));
  let result;
  try {
    result = await client.callTool({ name, arguments: args });
  } catch (e) {
    if (e?.code === -32602 && String(e.message).includes(`unknown tool: ${name}`)) {
      check(`${label}: ${name} has a handler`, false, "the server answers \"unknown tool\": its handler is missing");
    } else {
      check(`${label}: ${name} answers`, false, String(e));
    }
    return null;
  }
  const text = result?.content?.[0]?.type === "text" ? result.content[0].text : undefined;
  if (typeof text !== "string") {
    check(`${label}: ${name} answers with text`, false, JSON.stringify(result).slice(0, 300));
    return null;
  }
  if (result.isError) {
    if (result.structuredContent !== undefined) check(`${label}: ${name}'s error carries no structuredContent`, false);
    return { error: text };
  }
  let value;
  try {
    value = JSON.parse(text);
  } catch (e) {
    check(`${label}: ${name} answers JSON`, false, `${e.message}: ${text.slice(0, 200)}`);
    return null;
  }
  checkTyped(name, value, result.structuredContent);
  return { value };
}

// A typed result is the text's value, and fits the tool's outputSchema where it lists one.
function checkTyped(name, value, structured) {
  const objectsOnly = currentRevision < "2026-07-28";
  const expected = currentRevision >= "2025-06-18" && (!objectsOnly || (value !== null && typeof value === "object" && !Array.isArray(value)));
  if (!expected) {
    if (structured !== undefined) check(`${label}: ${name} has no structuredContent at ${currentRevision}`, false, JSON.stringify(structured).slice(0, 200));
    return;
  }
  if (!check(`${label}: ${name} carries structuredContent`, structured !== undefined)) return;
  check(`${label}: ${name}'s structuredContent is the text's value`, JSON.stringify(structured) === JSON.stringify(value));
  const validate = outputSchemas.get(name);
  if (!validate) return;
  const verdict = validate(structured);
  check(`${label}: ${name}'s structuredContent fits its outputSchema`, verdict.valid, verdict.errorMessage);
  typedResults++;
  if (Array.isArray(structured)) typedLists++;
}

// Calls `name`, expects success and checks its value with `test` (true when it looks right).
async function succeeds(name, args, test = () => true, detail = "") {
  const answer = await call(name, args);
  if (!answer) return undefined;
  if (answer.error !== undefined) {
    check(`${label}: ${name} succeeds`, false, answer.error);
    return undefined;
  }
  let ok = false;
  try {
    ok = Boolean(test(answer.value));
  } catch {
    ok = false;
  }
  check(`${label}: ${name} succeeds${detail ? ` (${detail})` : ""}`, ok, JSON.stringify(answer.value).slice(0, 300));
  return answer.value;
}

// Calls `name`, expects the tool error whose text includes `fragment`.
async function refuses(name, args, fragment, detail) {
  const answer = await call(name, args, true);
  if (!answer) return;
  check(
    `${label}: ${name} refuses ${detail}`,
    answer.error !== undefined && answer.error.includes(fragment),
    JSON.stringify(answer).slice(0, 300),
  );
}

const isList = (v) => Array.isArray(v);

let currentRevision = "";

// One whole session of one client: connect, list, call every tool, close.
async function runSession(session) {
  label = session.label;
  currentRevision = session.revision;
  called.clear();
  validators.clear();
  outputSchemas = new Map();
  typedResults = 0;
  typedLists = 0;
  let transport;
  [client, transport] = session.make();
  try {
  await client.connect(transport);
  const server = client.getServerVersion();
  check(`${label}: server names itself`, server?.name === "orvane" && server?.version === "1.6.1", JSON.stringify(server));
  check(`${label}: server offers tools`, client.getServerCapabilities()?.tools !== undefined);
  check(`${label}: instructions are given`, (client.getInstructions() ?? "").startsWith("Orvane is the user's local automations app"));
  const negotiated = client.getNegotiatedProtocolVersion?.() ?? transport.protocolVersion ?? client._negotiatedProtocolVersion;
  if (negotiated !== undefined) check(`${label}: speaks ${session.revision}`, negotiated === session.revision, negotiated);

  // ping is gone from the stateless revision.
  if (session.revision < "2026-07-28") {
    await client.ping();
    check(`${label}: ping answers`, true);
  }

  const { tools } = await client.listTools();
  check(`${label}: 42 tools are listed`, tools.length === 42, `got ${tools.length}`);
  check(`${label}: tool names are unique`, new Set(tools.map((t) => t.name)).size === tools.length);
  for (const tool of tools) {
    try {
      validators.set(tool.name, ajv.compile(tool.inputSchema));
      check(`${label}: schema of ${tool.name} compiles`, tool.inputSchema.type === "object");
    } catch (e) {
      check(`${label}: schema of ${tool.name} compiles`, false, e.message);
    }
    if (tool.outputSchema) outputSchemas.set(tool.name, outputValidator.getValidator(tool.outputSchema));
  }
  const validate = validators.get("get_routine");
  check(`${label}: get_routine's schema requires name_or_id`, validate && !validate({}) && validate({ name_or_id: "x" }));
  check(`${label}: output schemas are listed where the revision has them`,
        outputSchemas.size === (session.revision >= "2026-07-28" ? 13 : session.revision >= "2025-06-18" ? 7 : 0),
        `got ${outputSchemas.size}`);

  // Protocol-level behaviour.
  const failed = await client.callTool({ name: "get_routine", arguments: {} });
  check(
    `${label}: a failing tool is a result marked as an error`,
    failed.isError === true && failed.content[0].type === "text" &&
      failed.content[0].text === 'missing required parameter "name_or_id"',
    JSON.stringify(failed),
  );
  // Wrongly typed arguments are refused by name, so the model can correct itself.
  await refuses("list_todos", { limit: "3" }, '"limit" must be a non-negative integer; got the string "3"', "a limit given as text");
  await refuses("search_memory", { query: 5 }, '"query" must be a string; got the number 5', "a numeric query");
  await refuses("get_routine", { name_or_id: "x", verbose: true }, 'unknown argument "verbose"', "an unknown argument");
  try {
    await client.callTool({ name: "LIST_ROUTINES", arguments: {} });
    check(`${label}: an unknown tool is a protocol error`, false, "the call succeeded");
  } catch (e) {
    check(
      `${label}: an unknown tool is a protocol error`,
      e?.code === -32602 && String(e.message).includes("unknown tool: LIST_ROUTINES"),
      String(e),
    );
  }

  // ---- routines, memory, meetings, Library (reads) ----
  const routines = await succeeds("list_routines", {}, (v) => isList(v) && v.length >= 2 && v.every((r) => r.id && r.name));
  const first = routines?.[0];
  const second = routines?.[1];
  await succeeds("get_routine", { name_or_id: first?.id ?? "x" }, (v) => v.id === first.id && v.name === first.name);
  await succeeds("get_outputs", { name_or_id: first?.name ?? "x", limit: 2 }, (v) => isList(v) && v.length <= 2);
  await succeeds("search_memory", { query: "preferences", limit: 3 }, isList);
  const meetings = await succeeds("list_meetings", { limit: 5 }, (v) => isList(v) && v.length > 0 && v[0].id);
  await succeeds("get_meeting", { id: meetings?.[0]?.id ?? "x" }, (v) => v.id === meetings[0].id);
  const hits = await succeeds("search_library", { query: "local-first" }, (v) => isList(v) && v.length > 0 && v[0].id);
  await succeeds("get_library_item", { id_or_title: hits?.[0]?.id ?? "x" }, (v) => v.id === hits[0].id);

  // ---- to-dos ----
  await succeeds("list_todos", { scope: "all", limit: 100 }, (v) => isList(v) && v.length > 0);
  const todo = "Interop check: water the plants";
  const added = await succeeds("add_todo", { text: todo, due: "tomorrow", priority: "low" }, (v) => v.id && v.result.includes(todo));
  const sameTodo = (v) => v.id === added?.id;
  await succeeds("update_todo", { todo, priority: "high", due: "+3d" }, (v) => JSON.stringify(v).includes(added.id));
  await succeeds("complete_todo", { todo }, sameTodo);
  await succeeds("reopen_todo", { todo }, sameTodo);
  await succeeds("set_todo_prompt", { todo, prompt: "Check the soil first." }, sameTodo);
  await succeeds("get_todo_prompt", { todo }, (v) => v.prompt === "Check the soil first.");
  await succeeds("generate_todo_prompt", { todo }, (v) => typeof v.prompt === "string" && v.prompt.length > 0);
  await succeeds("run_todo", { todo, mark_done: true }, (v) => v.completed === true);
  await refuses("delete_todo", { todo, confirm: false }, "confirm", "without confirm true");
  await succeeds("delete_todo", { todo, confirm: true }, (v) => v.deleted === true && v.id === added.id);
  await succeeds("list_todos", { scope: "all", limit: 1000 }, (v) => isList(v) && !v.some((t) => t.text === todo), "the deleted one is gone");

  // ---- routine changes ----
  const routine = "Interop routine";
  const made = await succeeds("create_routine", { name: routine, prompt: "Say hello.", schedule: "every weekday at 8am", timezone: "UTC" }, (v) => v.id);
  await succeeds("update_routine", { name_or_id: routine, description: "made by the interop test", intelligence: "smart" }, (v) => v.id === made.id);
  await succeeds("run_routine", { name_or_id: routine }, (v) => typeof v.status === "string");
  await succeeds("delete_routine", { name_or_id: routine, confirm: true }, (v) => v.deleted === true && v.name === routine);

  // ---- decide ----
  await succeeds(
    "decide",
    {
      state: "Invoice 4411 is overdue: the payment failed twice, please refund today.",
      questions: {
        urgent: { type: "noul", instructions: "Does this need a reply today?", criteria: { true: "overdue, due today" } },
        team: { type: "choice", instructions: "Which team?", criteria: { billing: "payment, refund", support: null } },
        urgency: { type: "score", instructions: "How urgent?", criteria: ["can wait", "this week", "overdue, today"] },
      },
    },
    (v) =>
      v.answers.urgent.type === "noul" && typeof v.answers.urgent.probability === "number" &&
      v.answers.team.choice === "billing" && v.answers.urgency.level === 2,
  );

  // ---- flows ----
  await succeeds("list_flows", {}, (v) => isList(v.flows));
  const flow = "Interop flow";
  await succeeds("create_flow", { name: flow, schedule: "0 8 * * 1-5", timezone: "UTC" }, (v) => v.id && v.name === flow);
  await succeeds("rename_flow", { flow, name: `${flow} renamed` }, (v) => v.name === `${flow} renamed`);
  const renamed = `${flow} renamed`;
  await succeeds("add_flow_step", { flow: renamed, routine: first?.name ?? "x" }, (v) => v.routine_name === first.name);
  await succeeds("add_flow_step", { flow: renamed, routine: second?.name ?? "x" }, (v) => v.routine_name === second.name);
  const shown = await succeeds("get_flow", { flow: renamed }, (v) => JSON.stringify(v).includes(renamed));
  const steps = stepHandles(shown);
  check("get_flow shows the two steps", steps.length === 2, JSON.stringify(shown).slice(0, 300));
  const [from, to] = steps.length === 2 ? steps : ["1", "2"];
  const edge = await succeeds(
    "connect_flow_steps",
    { flow: renamed, from, to, check: "the brief has a headline", on_fail: "retry", max_loops: "2" },
    (v) => v.edge?.from_node_id === from && v.edge?.to_node_id === to,
  );
  await succeeds("disconnect_flow_steps", { flow: renamed, from, to }, (v) => v.removed === edge.edge.id);
  await succeeds("set_flow_input", { flow: renamed, ask: "on", hint: "What should the brief cover?" }, (v) => v.ask_for_input === true);
  await succeeds("remove_flow_step", { flow: renamed, step: to }, (v) => v.step_id === to);
  const run = await succeeds("run_flow", { flow: renamed, input: "The launch" }, (v) => v.run_id);
  await succeeds("get_flow_trace", { flow: renamed }, (v) => JSON.stringify(v).includes(run.run_id) || isList(v.trace?.nodes));
  await refuses("delete_flow", { flow: renamed, confirm: "no" }, "confirm", "without confirm \"yes\"");
  await succeeds("delete_flow", { flow: renamed, confirm: "yes" }, (v) => v.name === renamed);

  // ---- snippets ----
  await succeeds("snippets_list", {}, (v) => isList(v.snippets));
  await succeeds("snippets_add", { name: "Interop sign-off", keyword: ";interop", content: "Talk soon,\nAlex\n" }, (v) => v.snippet.keyword === ";interop");
  await succeeds("snippets_show", { snippet: ";interop" }, (v) => v.snippet.content === "Talk soon,\nAlex\n");
  await succeeds("snippets_edit", { snippet: ";interop", name: "Interop sign-off 2" }, (v) => v.snippet.name === "Interop sign-off 2");
  await succeeds("snippets_set_enabled", { snippet: ";interop", enabled: "false" }, (v) => v.snippet.enabled === false);
  await succeeds("snippets_set_master_enabled", { enabled: "false" }, (v) => v.snippets_enabled === false);
  await succeeds("snippets_set_master_enabled", { enabled: "true" }, (v) => v.snippets_enabled === true);
  await refuses("snippets_delete", { snippet: ";interop" }, "confirm", "without confirm \"yes\"");
  await succeeds("snippets_delete", { snippet: ";interop", confirm: "yes" }, (v) => v.name === "Interop sign-off 2");

  const missed = tools.map((t) => t.name).filter((n) => !called.has(n));
  check(`${label}: every listed tool was called`, missed.length === 0, `not called: ${missed.join(", ")}`);
  if (session.revision >= "2025-06-18") check(`${label}: typed results were checked`, typedResults >= 5, `${typedResults}`);
  if (session.revision >= "2026-07-28") check(`${label}: typed lists were checked`, typedLists >= 5, `${typedLists}`);
  } catch (e) {
    check(`${label}: the session runs`, false, e?.stack ?? String(e));
  } finally {
    await client.close().catch(() => {});
  }
}

// ---- what the clients do not send: raw lines ------------------------------------------------

// Writes the lines to a fresh `orvane mcp` and gives back the answer lines, parsed.
async function raw(lines) {
  const child = spawn(orvane, ["mcp"], { env: { ...process.env, ORVANE_DATA_DIR: dataDir }, stdio: ["pipe", "pipe", "inherit"] });
  const answers = [];
  const reader = createInterface({ input: child.stdout });
  reader.on("line", (line) => answers.push(line));
  child.stdin.end(lines.map((l) => `${l}\n`).join(""));
  await new Promise((resolve) => child.on("close", resolve));
  return answers;
}

async function rawChecks() {
  const meta = (version, more = {}) => ({
    _meta: {
      "io.modelcontextprotocol/protocolVersion": version,
      "io.modelcontextprotocol/clientCapabilities": {},
      ...more,
    },
  });
  const answers = await raw([
    JSON.stringify({ jsonrpc: "2.0", id: 1, method: "tools/list", params: meta("1900-01-01") }),
    JSON.stringify({ jsonrpc: "2.0", id: 2, method: "tools/list", params: { _meta: { "io.modelcontextprotocol/protocolVersion": "2026-07-28" } } }),
    JSON.stringify([
      { jsonrpc: "2.0", id: 3, method: "ping" },
      { jsonrpc: "2.0", method: "notifications/initialized" },
      { jsonrpc: "2.0", id: 4, method: "tools/call", params: { name: "get_routine", arguments: {} } },
    ]),
    '{"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"ping"}',
  ]);
  const [unsupported, incomplete, batch, big] = answers;
  const u = JSON.parse(unsupported ?? "{}");
  check("raw: an unserved version is -32022 naming both versions",
        u.error?.code === -32022 && u.error?.data?.requested === "1900-01-01" && u.error?.data?.supported?.includes("2026-07-28"), unsupported);
  const i = JSON.parse(incomplete ?? "{}");
  check("raw: a modern request without clientCapabilities is -32602", i.error?.code === -32602 && i.id === 2, incomplete);
  const b = JSON.parse(batch ?? "null");
  check("raw: a batch is answered as a batch, the notification left out",
        Array.isArray(b) && b.length === 2 && b[0].id === 3 && b[1].id === 4 && b[1].result?.isError === true, batch);
  check("raw: an id past 64 bits comes back as sent", big?.startsWith('{"id":123456789012345678901234567890,'), big);
}

try {
  for (const session of sessions) await runSession(session);
  await rawChecks();
} finally {
  clearTimeout(watchdog);
  app.kill();
}


// The step ids of a flow as get_flow shows them.
function stepHandles(flowValue) {
  const f = flowValue?.flow ?? flowValue;
  const list = f?.nodes ?? f?.steps ?? [];
  if (!Array.isArray(list)) return [];
  return list.map((s) => String(s?.id));
}

finish();
