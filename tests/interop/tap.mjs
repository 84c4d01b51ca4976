// The "ok" / "not ok" lines the interop runs print, their counts, and the exit status they make.
let failures = 0;
let passes = 0;

export function check(what, ok, detail = "") {
  if (ok) {
    passes++;
    console.log(`ok - ${what}`);
  } else {
    failures++;
    console.log(`not ok - ${what}${detail ? `: ${detail}` : ""}`);
  }
  return ok;
}

// Prints the counts (after `prefix`) and ends the process: status 1 when any check failed.
export function finish(prefix = "") {
  console.log(`${prefix}${passes} passed, ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}
