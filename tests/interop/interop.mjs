// Connects the official MCP client to `orvane mcp` over stdio and checks what an agent relies
// on: the handshake, the 42 tools with compilable input schemas, a successful call, a tool
// failure and a protocol error. Usage: node interop.mjs <orvane binary> <seeded data dir>
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";
import Ajv from "ajv";

const [orvane, dataDir] = process.argv.slice(2);
if (!orvane || !dataDir) {
  console.error("usage: node interop.mjs <orvane binary> <seeded data dir>");
  process.exit(2);
}

let failures = 0;
let passes = 0;
function check(what, ok, detail = "") {
  if (ok) {
    passes++;
    console.log(`ok - ${what}`);
  } else {
    failures++;
    console.log(`not ok - ${what}${detail ? `: ${detail}` : ""}`);
  }
}

const transport = new StdioClientTransport({
  command: orvane,
  args: ["mcp"],
  env: { ...process.env, ORVANE_DATA_DIR: dataDir },
  stderr: "inherit",
});
const client = new Client({ name: "orvane-interop", version: "1.0.0" });

// Never hang a test run on a silent server.
const watchdog = setTimeout(() => {
  console.log("not ok - the session did not finish within 60 seconds");
  process.exit(1);
}, 60_000);

try {
  await client.connect(transport);
  const server = client.getServerVersion();
  check("server names itself", server?.name === "orvane" && server?.version === "1.6.1", JSON.stringify(server));
  check("server offers tools", client.getServerCapabilities()?.tools !== undefined);
  check("instructions are given", (client.getInstructions() ?? "").startsWith("Orvane is the user's local automations app"));

  await client.ping();
  check("ping answers", true);

  const { tools } = await client.listTools();
  check("42 tools are listed", tools.length === 42, `got ${tools.length}`);
  check("tool names are unique", new Set(tools.map((t) => t.name)).size === tools.length);
  const ajv = new Ajv({ strict: true, allowUnionTypes: true, allErrors: true });
  for (const tool of tools) {
    try {
      ajv.compile(tool.inputSchema);
      check(`schema of ${tool.name} compiles`, tool.inputSchema.type === "object");
    } catch (e) {
      check(`schema of ${tool.name} compiles`, false, e.message);
    }
  }
  const getRoutine = tools.find((t) => t.name === "get_routine");
  const validate = ajv.compile(getRoutine.inputSchema);
  check("get_routine's schema requires name_or_id", !validate({}) && validate({ name_or_id: "x" }));

  const listed = await client.callTool({ name: "list_routines", arguments: {} });
  check("list_routines succeeds", listed.isError === false, JSON.stringify(listed).slice(0, 300));
  let routines = [];
  try {
    routines = JSON.parse(listed.content[0].text);
  } catch (e) {
    check("list_routines text is JSON", false, e.message);
  }
  check(
    "list_routines returns the seeded routines",
    Array.isArray(routines) && routines.length > 0 && routines.every((r) => r.id && r.name),
    `${routines.length} routines`,
  );

  const failed = await client.callTool({ name: "get_routine", arguments: {} });
  check(
    "a failing tool is a result marked as an error",
    failed.isError === true && failed.content[0].type === "text" &&
      failed.content[0].text === 'missing required parameter "name_or_id"',
    JSON.stringify(failed),
  );

  const lookup = await client.callTool({ name: "get_routine", arguments: { name_or_id: "no such routine" } });
  check("a lookup miss names what was tried", lookup.isError === true && lookup.content[0].text.includes("tried id, then name"));

  try {
    await client.callTool({ name: "LIST_ROUTINES", arguments: {} });
    check("an unknown tool is a protocol error", false, "the call succeeded");
  } catch (e) {
    check(
      "an unknown tool is a protocol error",
      e instanceof McpError && e.code === -32602 && e.message.includes("unknown tool: LIST_ROUTINES"),
      String(e),
    );
  }
} catch (e) {
  check("the session runs", false, e?.stack ?? String(e));
} finally {
  await client.close().catch(() => {});
  clearTimeout(watchdog);
}

console.log(`${passes} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
