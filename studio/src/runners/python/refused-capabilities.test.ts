import { describe, expect, it } from "vitest";
import { pythonTexts } from "../messages";
import { refuseCapabilities, refusedCapabilities, sandboxGlobals } from "./refused-capabilities";

/** A stand-in for a worker's global object: some capabilities inherited, some of its own. */
function fakeScope() {
  class Inherited {
    fetch() {
      return "network";
    }
    get navigator() {
      return { userAgent: "host" };
    }
  }
  const scope = Object.create(Inherited.prototype) as Record<string, unknown>;
  scope.postMessage = () => "posted";
  scope.XMLHttpRequest = class {};
  scope.setTimeout = "kept";
  return { scope, inherited: Inherited.prototype as unknown as Record<string, unknown> };
}

function failure(action: () => unknown): unknown {
  try {
    action();
  } catch (error) {
    return error;
  }
  return undefined;
}

describe("the refused capabilities", () => {
  it("fail when called or constructed, each time with a fresh TypeError", () => {
    const { scope } = fakeScope();
    refuseCapabilities(scope);
    for (const name of refusedCapabilities) {
      const capability = scope[name] as new () => unknown;
      const called = failure(() => (capability as unknown as () => unknown)());
      const constructed = failure(() => new capability());
      expect(called, name).toBeInstanceOf(TypeError);
      expect((called as Error).message).toBe(pythonTexts.capabilityUnavailable);
      expect(constructed, name).toBeInstanceOf(TypeError);
      expect(constructed).not.toBe(called);
    }
    expect(scope.setTimeout).toBe("kept");
  });

  it("cannot be found again up the prototype chain, nor restored", () => {
    const { scope, inherited } = fakeScope();
    refuseCapabilities(scope);
    const original = Object.getOwnPropertyDescriptor(inherited, "navigator");
    expect(original?.get).toBeUndefined();
    expect(failure(() => (inherited.fetch as () => unknown)())).toBeInstanceOf(TypeError);
    expect(() => {
      "use strict";
      delete scope.fetch;
    }).toThrow(TypeError);
    expect(() => {
      scope.fetch = () => "network";
    }).toThrow(TypeError);
    expect(failure(() => (scope.fetch as () => unknown)())).toBeInstanceOf(TypeError);
  });

  it("are all the interpreter's js module offers, beside a few plain constructors", () => {
    const globals = sandboxGlobals();
    expect(Object.getPrototypeOf(globals)).toBeNull();
    expect(Object.keys(globals).sort()).toEqual(
      [...refusedCapabilities, "Object", "AbortController", "AbortSignal", "Request"].sort(),
    );
    expect(failure(() => (globals.fetch as () => unknown)())).toBeInstanceOf(TypeError);
    expect(globals.setTimeout).toBeUndefined();
    expect(globals.document).toBeUndefined();
  });
});
