// Process helpers for the harness and the start-up benchmark: a program's whole process tree
// (WebKit runs a web and a network process beside the UI process), stopping it by pid, and
// finding every process a test started by the marker it put into their environment — WebKit's
// helpers outlive the UI process for a moment and are no longer its children by then.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** The variable every process started for one launch inherits, with a value unique to it. */
export const markerVariable = "TAVO_E2E_MARKER";

let launches = 0;

/** A marker value no other launch (in this or any other test process) shares. */
export function newMarker() {
  launches += 1;
  return `${process.pid}-${launches}-${Math.random().toString(36).slice(2, 10)}`;
}

/** The one-letter state of a process (R, S, D, Z, …), or null when it is gone. */
function processState(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).split(" ")[0] ?? null;
  } catch {
    return null;
  }
}

/**
 * Whether the process still runs. A zombie has ended: it holds no files and cannot be stopped,
 * and nothing here may wait for whoever should reap it.
 */
export function alive(pid) {
  if (!pid) return false;
  try {
    process.kill(pid, 0);
  } catch {
    return false;
  }
  const state = processState(pid);
  return state !== null && state !== "Z" && state !== "X";
}

function numericEntries() {
  return readdirSync("/proc").filter((entry) => /^\d+$/.test(entry));
}

/** The process and every descendant, read from /proc. */
export function processTree(root) {
  const children = new Map();
  for (const entry of numericEntries()) {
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

/** The running processes whose environment carries `marker` (other than this one). */
export function markedProcesses(marker) {
  const wanted = `${markerVariable}=${marker}`;
  const found = [];
  for (const entry of numericEntries()) {
    const pid = Number(entry);
    if (pid === process.pid) continue;
    let environment;
    try {
      environment = readFileSync(`/proc/${entry}/environ`, "latin1");
    } catch {
      continue; // gone meanwhile, or not ours to read
    }
    if (environment.split("\0").includes(wanted) && alive(pid)) found.push(pid);
  }
  return found;
}

function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch {
    // It ended meanwhile.
  }
}

/** Waits until none of `pids` runs any more, at most `limitMs`; the ones still running. */
async function untilGone(pids, limitMs) {
  const deadline = Date.now() + limitMs;
  let running = pids.filter(alive);
  while (running.length > 0 && Date.now() < deadline) {
    await sleep(50);
    running = running.filter(alive);
  }
  return running;
}

/**
 * SIGTERM, then SIGKILL after `graceMs`; resolves once the process is gone (or, should even
 * SIGKILL not end it within a few seconds, with a warning rather than waiting for ever).
 */
export async function stopProcess(pid, what, graceMs = 10000) {
  if (!alive(pid)) return;
  signal(pid, "SIGTERM");
  if ((await untilGone([pid], graceMs)).length === 0) return;
  console.error(`${what} (pid ${pid}) did not stop on SIGTERM and was killed`);
  signal(pid, "SIGKILL");
  if ((await untilGone([pid], 5000)).length > 0)
    console.error(`warning: ${what} (pid ${pid}) is still running after SIGKILL`);
}

/** How long WebKit's helpers get to end by themselves once the UI process is gone. */
const helperSettleMs = 10000;

/** Stops a program and waits until its helper processes have gone too. */
export async function stopProcessTree(pid, what) {
  if (!alive(pid)) return;
  const tree = processTree(pid);
  await stopProcess(pid, what);
  // The web and network processes end by themselves once the UI process is gone, after handing
  // on what they still hold (the page's local storage reaches the disk this way); stopping them
  // at once would lose it. Only one that lingers is stopped.
  const lingering = await untilGone(tree.slice(1), helperSettleMs);
  for (const child of lingering) await stopProcess(child, `${what} helper`, 5000);
}

/**
 * Ends every process that carries `marker`, however it came to be (the program, WebKit's web
 * and network processes, the driver, a picker), including ones that started while this ran.
 * They first get `settleMs` to end by themselves (WebKit's helpers do once the program is gone),
 * then SIGTERM, then SIGKILL. True when none is left.
 */
export async function stopMarked(marker, what, { settleMs = helperSettleMs, graceMs = 5000 } = {}) {
  await untilGone(markedProcesses(marker), settleMs);
  for (const sig of ["SIGTERM", "SIGKILL"]) {
    const found = markedProcesses(marker);
    if (found.length === 0) return true;
    for (const pid of found) signal(pid, sig);
    await untilGone(found, sig === "SIGTERM" ? graceMs : 5000);
  }
  const left = markedProcesses(marker);
  if (left.length === 0) return true;
  console.error(`warning: ${what}: processes ${left.join(", ")} are still running`);
  return false;
}

/** Inodes of the sockets listening on TCP `port` (IPv4 or IPv6, any address). */
function listeningSockets(port) {
  const inodes = new Set();
  for (const table of ["/proc/net/tcp", "/proc/net/tcp6"]) {
    let text;
    try {
      text = readFileSync(table, "utf8");
    } catch {
      continue;
    }
    for (const line of text.split("\n").slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields.length < 10) continue;
      const localPort = Number.parseInt(fields[1].split(":").pop(), 16);
      if (localPort === port && fields[3] === "0A") inodes.add(fields[9]);
    }
  }
  return inodes;
}

/**
 * Whether `pid` itself listens on `port`. A free port picked beforehand can be taken by anyone
 * before the process binds it; only this tells that what answers there is really that process.
 */
export function listensOn(pid, port) {
  const inodes = listeningSockets(port);
  if (inodes.size === 0) return false;
  let descriptors;
  try {
    descriptors = readdirSync(`/proc/${pid}/fd`);
  } catch {
    return false;
  }
  return descriptors.some((fd) => {
    try {
      const match = /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`));
      return match !== null && inodes.has(match[1]);
    } catch {
      return false;
    }
  });
}
