// Drives `orvane mcp`'s long calls with the official v2 TypeScript client, against the stand-in
// app holding each run's answer back (ORVANE_STANDIN_HOLD_MS): the server answers a ping while
// a run waits, reports progress to the client's callback, gives the run up when the client's
// abort signal fires, and, for a modern client with the tasks extension, answers with a task
// the client polls to its result or cancels.
// Usage: node long_calls.mjs <orvane binary> <seeded data dir> <orvane-standin binary>
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { Client } from "@modelcontextprotocol/client";
import { StdioClientTransport } from "@modelcontextprotocol/client/stdio";
import { TasksClientExtension } from "@modelcontextprotocol/client/ext/tasks";
import { check, finish } from "./tap.mjs";

const [orvane, dataDir, standin] = process.argv.slice(2);
if (!orvane || !dataDir || !standin) {
  console.error("usage: node long_calls.mjs <orvane binary> <seeded data dir> <orvane-standin binary>");
  process.exit(2);
}

// Long enough for one progress notification (every 5 s) and a ping in the middle.
const HOLD_MS = 6000;
const ROUTINE = "Inbox triage";


// The stand-in, with its hang-up notices kept: that is how a cancel shows at the app.
const hangups = [];
const app = spawn(standin, ["serve", dataDir], {
  stdio: ["ignore", "ignore", "pipe"],
  env: { ...process.env, ORVANE_STANDIN_HOLD_MS: String(HOLD_MS) },
});
app.stderr.on("data", (chunk) => {
  for (const line of chunk.toString().split("\n")) if (line.includes("hung up on a held answer")) hangups.push(Date.now());
});
const socket = join(dataDir, "cli.sock");
for (let i = 0; i < 100 && !existsSync(socket); i++) await sleep(50);
check("the stand-in app answers on its socket", existsSync(socket));

const watchdog = setTimeout(() => {
  console.log("not ok - the long-call session did not finish within 90 seconds");
  app.kill();
  process.exit(1);
}, 90_000);

function transport() {
  return new StdioClientTransport({
    command: orvane,
    args: ["mcp"],
    env: { ...process.env, ORVANE_DATA_DIR: dataDir },
    stderr: "inherit",
  });
}

const run = { name: "run_routine", arguments: { name_or_id: ROUTINE } };

// ---- a handshake-era client: progress, a ping meanwhile, an abort ----------------------------

const legacy = new Client({ name: "orvane-long-calls", version: "1.0.0" });
await legacy.connect(transport());

async function outputCount() {
  const r = await legacy.callTool({ name: "get_outputs", arguments: { name_or_id: ROUTINE, limit: 1000 } });
  return JSON.parse(r.content[0].text).length;
}

async function progressAndPing() {
  const progress = [];
  const started = Date.now();
  const call = legacy.callTool(run, { onprogress: (p) => progress.push(p), timeout: 60_000 });
  await sleep(500);
  const pingStart = performance.now();
  await legacy.ping();
  const pingMs = performance.now() - pingStart;
  check("a ping is answered while a run waits", pingMs < 1000, `${pingMs.toFixed(1)} ms`);
  const result = await call;
  check("the run answers once the app does", result.isError === false && Date.now() - started >= HOLD_MS - 100,
        JSON.stringify(result).slice(0, 200));
  check("progress reached the callback while it waited", progress.length >= 1, JSON.stringify(progress));
  if (progress.length) {
    check("progress counts the seconds waited", progress[0].progress === 5, JSON.stringify(progress[0]));
    check("progress says what it waits for", progress[0].message === "waiting for the Orvane app: 5 s",
          JSON.stringify(progress[0]));
  }
  return pingMs;
}

async function abortedRun() {
  const before = await outputCount();
  const controller = new AbortController();
  const call = legacy.callTool(run, { signal: controller.signal });
  await sleep(500);
  const abortedAt = Date.now();
  controller.abort("changed my mind");
  let rejected = false;
  try {
    await call;
  } catch {
    rejected = true;
  }
  check("the aborted call rejects at once", rejected && Date.now() - abortedAt < 1000);
  for (let i = 0; i < 40 && !hangups.some((t) => t >= abortedAt); i++) await sleep(25);
  const hungUp = hangups.find((t) => t >= abortedAt);
  check("the cancel closed the server's connection to the app within a second",
        hungUp !== undefined && hungUp - abortedAt < 1000, hungUp === undefined ? "never" : `${hungUp - abortedAt} ms`);
  const pingStart = performance.now();
  await legacy.ping();
  check("the server goes on answering after the cancel", performance.now() - pingStart < 1000);
  // The app had already made the run; get_outputs shows it, as the tool's description says.
  check("get_outputs shows the run the app had started", (await outputCount()) === before + 1);
}

// ---- a modern client with the tasks extension -------------------------------------------------

const tasks = new TasksClientExtension();
const modern = new Client({ name: "orvane-long-calls-tasks", version: "1.0.0" },
                          { extensions: [tasks], versionNegotiation: { mode: { pin: "2026-07-28" } } });
await modern.connect(transport());

async function taskToResult() {
  const outcome = await tasks.callTool(run);
  if (!check("a long call from a tasks client answers with a task", outcome.kind === "task", JSON.stringify(outcome)))
    return;
  check("the task starts working", outcome.task.status === "working" && typeof outcome.task.ttlMs === "number" &&
        typeof outcome.task.pollIntervalMs === "number", JSON.stringify(outcome.task));
  const done = await tasks.waitFor(outcome.task.taskId);
  check("the task is polled to its result", done.status === "completed" && done.result?.isError === false,
        JSON.stringify(done).slice(0, 300));
  // A quick call stays a plain answer.
  const quick = await tasks.callTool({ name: "list_routines", arguments: {} });
  check("a quick call from a tasks client is answered in place", quick.kind === "result");
}

async function taskCancelled() {
  const outcome = await tasks.callTool(run);
  if (outcome.kind !== "task") return check("a second long call answers with a task", false);
  await sleep(500);  // the run is waiting at the app by now
  const cancelledAt = Date.now();
  await tasks.cancel(outcome.task.taskId);
  const after = await tasks.get(outcome.task.taskId);
  check("tasks/cancel leaves the task cancelled", after.status === "cancelled", JSON.stringify(after));
  for (let i = 0; i < 40 && !hangups.some((t) => t >= cancelledAt); i++) await sleep(25);
  check("the cancelled task's app connection was closed", hangups.some((t) => t >= cancelledAt));
}

try {
  // The two clients are separate server processes; each run holds its own app connection.
  const [pingMs] = await Promise.all([progressAndPing(), taskToResult()]);
  await abortedRun();
  await taskCancelled();
  console.log(`# ping while a run waited: ${pingMs.toFixed(1)} ms`);
} catch (e) {
  check("the long-call session ran to its end", false, e?.stack ?? String(e));
} finally {
  clearTimeout(watchdog);
  await legacy.close();
  await modern.close();
  app.kill();
}
finish("# ");
