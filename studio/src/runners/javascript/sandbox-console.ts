// The script installed in the engine before a block runs: a console whose calls reach the host
// through one sink function, and the serialiser that turns any value into bounded JSON text.
// The script runs inside the sandbox, so it keeps its own copies of the built-ins it relies on:
// a block that replaces Object.keys or JSON.stringify changes nothing here.
//
// Evaluating the script yields a function taking the sink and the output budget; it installs
// `console` on the global object and returns the serialiser, which the host keeps. The sink is
// never reachable from the block: `sink(kind, text, shortened)` records a console line ("line")
// or a console.table value ("table") and answers the output budget still left.

import { javascriptTexts } from "../messages";
import { serialiseLimits } from "./serialise-limits";

const settings = JSON.stringify({
  ...serialiseLimits,
  circular: javascriptTexts.circular,
  limitMarker: javascriptTexts.limitMarker,
});

export const sandboxConsoleScript = `(function (sink, initialBudget) {
  "use strict";
  const settings = ${settings};
  const isArray = Array.isArray;
  const keysOf = Object.keys;
  const arrayFrom = Array.from;
  const stringify = JSON.stringify;
  const isFiniteNumber = Number.isFinite;
  const toText = String;
  const min = Math.min;
  const SetType = Set;
  const MapType = Map;
  const DateType = Date;
  const ErrorType = Error;
  const RegExpType = RegExp;
  const dateToISO = Date.prototype.toISOString;
  const dateValue = Date.prototype.getTime;
  const setHas = Set.prototype.has;
  const setAdd = Set.prototype.add;
  const apply = Reflect.apply;

  function serialise(value, budget) {
    let nodes = 0;
    let left = budget;
    let shortened = false;
    const seen = new SetType();
    const exhausted = () => nodes >= settings.maxNodes || left <= 0;
    const limit = () => {
      shortened = true;
      return settings.limitMarker;
    };
    const text = (s) => {
      const room = min(settings.maxStringChars, left);
      if (s.length > room) {
        shortened = true;
        s = s.slice(0, room < 0 ? 0 : room);
      }
      left -= s.length + 2;
      return s;
    };
    function walk(v, depth) {
      if (exhausted()) return limit();
      nodes += 1;
      switch (typeof v) {
        case "string":
          return text(v);
        case "number":
          if (!isFiniteNumber(v)) return text(toText(v));
          left -= toText(v).length;
          return v;
        case "boolean":
          left -= 5;
          return v;
        case "bigint":
          return text(toText(v));
        case "undefined":
        case "function":
        case "symbol":
          return undefined;
      }
      if (v === null) {
        left -= 4;
        return null;
      }
      if (apply(setHas, seen, [v])) return text(settings.circular);
      apply(setAdd, seen, [v]);
      if (v instanceof DateType) {
        const time = apply(dateValue, v, []);
        return text(time === time ? apply(dateToISO, v, []) : "Invalid Date");
      }
      if (v instanceof ErrorType) return text(toText(v.name) + ": " + toText(v.message));
      if (v instanceof RegExpType) return text(toText(v));
      if (depth >= settings.maxDepth) return limit();
      let items = null;
      if (isArray(v)) items = v;
      else if (v instanceof SetType) items = arrayFrom(v);
      else if (v instanceof MapType) items = arrayFrom(v);
      if (items !== null) {
        const out = [];
        const count = min(items.length, settings.maxArrayItems);
        if (items.length > count) shortened = true;
        left -= 2;
        for (let i = 0; i < count; i += 1) {
          if (exhausted()) {
            shortened = true;
            break;
          }
          const item = walk(items[i], depth + 1);
          out.push(item === undefined ? null : item);
          left -= 1;
        }
        return out;
      }
      const keys = keysOf(v);
      const count = min(keys.length, settings.maxObjectKeys);
      if (keys.length > count) shortened = true;
      const out = {};
      left -= 2;
      for (let i = 0; i < count; i += 1) {
        if (exhausted()) {
          shortened = true;
          break;
        }
        let key = keys[i];
        if (key.length > settings.maxKeyChars) {
          shortened = true;
          key = key.slice(0, settings.maxKeyChars);
        }
        const item = walk(v[keys[i]], depth + 1);
        if (item === undefined) continue;
        out[key] = item;
        left -= key.length + 4;
      }
      return out;
    }
    const result = walk(value, 0);
    return { json: result === undefined ? "" : stringify(result), shortened };
  }

  let budget = initialBudget;
  function line(args) {
    let shortened = false;
    const parts = [];
    for (let i = 0; i < args.length; i += 1) {
      const arg = args[i];
      if (typeof arg === "string") {
        parts.push(arg);
        continue;
      }
      const out = serialise(arg, budget);
      if (out.shortened) shortened = true;
      parts.push(out.json === "" ? toText(arg) : out.json);
    }
    budget = sink("line", parts.join(" "), shortened);
  }
  const log = function log(...args) {
    line(args);
  };
  const table = function table(value) {
    const out = serialise(value, budget);
    budget = sink("table", out.json, out.shortened);
  };
  globalThis.console = { log, info: log, warn: log, error: log, debug: log, table };
  return function serialiseResult(value, budgetLeft) {
    const out = serialise(value, budgetLeft);
    return stringify([out.json, out.shortened]);
  };
})`;
