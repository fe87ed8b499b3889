// Process helpers for the harness and the start-up benchmark: a program's whole process tree
// (WebKit runs a web and a network process beside the UI process) and stopping it by pid.
import { readdirSync, readFileSync } from "node:fs";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export function alive(pid) {
  if (!pid) return false;
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/** The process and every descendant, read from /proc. */
export function processTree(root) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // The process ended meanwhile.
    }
  }
  const tree = [];
  const pending = [root];
  while (pending.length > 0) {
    const pid = pending.pop();
    tree.push(pid);
    pending.push(...(children.get(pid) ?? []));
  }
  return tree;
}

/** SIGTERM, then SIGKILL after `graceMs`; resolves once the process is gone. */
export async function stopProcess(pid, what, graceMs = 10000) {
  if (!alive(pid)) return;
  process.kill(pid, "SIGTERM");
  const deadline = Date.now() + graceMs;
  while (alive(pid) && Date.now() < deadline) await sleep(50);
  if (alive(pid)) {
    console.error(`${what} (pid ${pid}) did not stop on SIGTERM and was killed`);
    process.kill(pid, "SIGKILL");
    while (alive(pid)) await sleep(50);
  }
}

/** Stops a program and waits until its helper processes have gone too. */
export async function stopProcessTree(pid, what) {
  if (!alive(pid)) return;
  const tree = processTree(pid);
  await stopProcess(pid, what);
  // The web and network processes end by themselves once the UI process is gone.
  for (const child of tree.slice(1)) await stopProcess(child, `${what} helper`, 5000);
}
