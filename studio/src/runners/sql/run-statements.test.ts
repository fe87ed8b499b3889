import initSqlJs from "sql.js";
import { beforeAll, describe, expect, it } from "vitest";
import { runTexts, sqlTexts } from "../messages";
import type { RunResult } from "../run-result";
import {
  cellOf,
  runStatements,
  type SqlDatabase,
  type SqlEngine,
  type SqlStatement,
} from "./run-statements";

let engine: SqlEngine;
beforeAll(async () => {
  engine = await initSqlJs();
});

const run = (source: unknown, maxOutputChars = 32768): RunResult =>
  runStatements(engine, source, maxOutputChars);

const selectColumns = (count: number) =>
  `SELECT ${Array.from({ length: count }, (_, index) => `${index} AS c${index}`).join(", ")};`;

/** Rows 1..count of one column, from a recursive query. */
const counting = (count: number) =>
  `WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < ${count}) SELECT v FROM n;`;

describe("running SQL in a fresh database", () => {
  it.each<[string, string, RunResult]>([
    [
      "shows the table of the last statement with columns",
      "SELECT 1; SELECT 2 AS b;",
      { kind: "table", columns: ["b"], rows: [[2]] },
    ],
    [
      "runs statements in order, each seeing the ones before",
      "CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 'one'), (2, NULL); SELECT * FROM t ORDER BY a;",
      {
        kind: "table",
        columns: ["a", "b"],
        rows: [
          [1, "one"],
          [2, null],
        ],
      },
    ],
    [
      "keeps a query's columns when it found no rows",
      "CREATE TABLE t(a); SELECT a FROM t;",
      { kind: "table", columns: ["a"], rows: [] },
    ],
    [
      "a later statement without columns leaves the last table standing",
      "SELECT 7 AS x; CREATE TABLE t(a);",
      { kind: "table", columns: ["x"], rows: [[7]] },
    ],
    [
      "says so when no statement returned columns",
      "CREATE TABLE t(a); INSERT INTO t VALUES (1);",
      { kind: "text", text: sqlTexts.noRows },
    ],
    ["an empty source returns no rows", "", { kind: "text", text: sqlTexts.noRows }],
    [
      "shows blobs by their size",
      "SELECT x'00ff10' AS blob, zeroblob(0) AS empty, 1.5 AS real, 'text' AS text;",
      {
        kind: "table",
        columns: ["blob", "empty", "real", "text"],
        rows: [["[3 bytes]", "[0 bytes]", 1.5, "text"]],
      },
    ],
  ])("%s", (_name, source, expected) => {
    expect(run(source)).toEqual(expected);
  });

  it("sets a bounded heap, memory temp storage and an untrusted schema", () => {
    const pragmas = ["hard_heap_limit", "temp_store", "trusted_schema"].map((name) =>
      run(`PRAGMA ${name};`),
    );
    expect(pragmas).toEqual([
      { kind: "table", columns: ["hard_heap_limit"], rows: [[33554432]] },
      { kind: "table", columns: ["temp_store"], rows: [[2]] },
      { kind: "table", columns: ["trusted_schema"], rows: [[0]] },
    ]);
  });

  it("starts every run with an empty database", () => {
    expect(run("CREATE TABLE kept(a); INSERT INTO kept VALUES (1);").kind).toBe("text");
    expect(run("SELECT * FROM kept;")).toEqual({ kind: "error", text: "no such table: kept" });
  });
});

describe("limits", () => {
  it.each<[string, unknown, number, RunResult]>([
    ["a source that is not text", 42, 32768, { kind: "error", text: sqlTexts.tooLarge }],
    [
      "a source over 100000 characters",
      `SELECT 1;${" ".repeat(100_000)}`,
      32768,
      { kind: "error", text: sqlTexts.tooLarge },
    ],
    ["25 columns", selectColumns(25), 32768, { kind: "error", text: sqlTexts.tooManyColumns }],
    [
      "201 rows across two statements",
      `${counting(100)} ${counting(101)}`,
      32768,
      { kind: "error", text: sqlTexts.tooManyRows },
    ],
    [
      "rows of two statements whose JSON text together passes the output limit",
      "SELECT printf('%.200c', 'x') AS v; SELECT printf('%.200c', 'y') AS w;",
      300,
      { kind: "error", text: sqlTexts.outputLimit },
    ],
    [
      "column names that pass the output limit",
      `SELECT 1 AS "${"n".repeat(200)}";`,
      128,
      { kind: "error", text: sqlTexts.outputLimit },
    ],
  ])("%s", (_name, source, maxOutputChars, expected) => {
    expect(run(source, maxOutputChars)).toEqual(expected);
  });

  it("allows exactly 24 columns and 200 rows across statements", () => {
    const wide = run(selectColumns(24));
    expect(wide.kind === "table" && [wide.columns.length, wide.rows[0]?.length]).toEqual([24, 24]);
    const long = run(`${counting(100)} ${counting(100)}`);
    expect(long.kind === "table" && long.rows.map((row) => row[0])).toEqual(
      Array.from({ length: 100 }, (_, index) => index + 1),
    );
  });

  it("counts column names and each row's JSON text against the output limit", () => {
    // Column "v" (1) + the row ["xxxxx"] as JSON (9) = 10 characters.
    const source = "SELECT 'xxxxx' AS v;";
    expect(run(source, 10)).toEqual({ kind: "table", columns: ["v"], rows: [["xxxxx"]] });
    expect(run(source, 9)).toEqual({ kind: "error", text: sqlTexts.outputLimit });
  });

  it("fails a 50 MiB blob inside the heap limit and answers", () => {
    const result = run("SELECT randomblob(52428800);");
    expect(result).toEqual({ kind: "error", text: expect.stringMatching(/out of memory/i) });
    expect(run("SELECT 1 AS after;")).toEqual({ kind: "table", columns: ["after"], rows: [[1]] });
  });

  it("cuts an error message to the output limit", () => {
    const name = "x".repeat(400);
    const result = run(`SELECT * FROM ${name};`, 128);
    expect(result).toEqual({ kind: "error", text: `no such table: ${name}`.slice(0, 128) });
  });
});

describe("the database's lifetime", () => {
  /** Wraps the real engine to see whether each database it opened was closed. */
  function watchedEngine(): { engine: SqlEngine; opened: () => number; closed: () => number } {
    let opened = 0;
    let closed = 0;
    const Real = engine.Database;
    class Watched implements SqlDatabase {
      private readonly inner = new Real();
      constructor() {
        opened += 1;
      }
      run(sql: string) {
        return this.inner.run(sql);
      }
      iterateStatements(sql: string): Iterable<SqlStatement> {
        return this.inner.iterateStatements(sql);
      }
      close() {
        closed += 1;
        this.inner.close();
      }
    }
    return { engine: { Database: Watched }, opened: () => opened, closed: () => closed };
  }

  it.each([
    ["a table", "SELECT 1;"],
    ["a syntax error", "SELEC 1;"],
    ["an error in a later statement", "SELECT 1; SELECT * FROM missing;"],
    ["a crossed limit", selectColumns(30)],
  ])("closes the database after %s", (_name, source) => {
    const watched = watchedEngine();
    runStatements(watched.engine, source, 32768);
    expect([watched.opened(), watched.closed()]).toEqual([1, 1]);
  });

  it("turns a failing engine into an error result", () => {
    const broken: SqlEngine = {
      Database: class {
        constructor() {
          throw new Error("");
        }
      } as unknown as SqlEngine["Database"],
    };
    expect(runStatements(broken, "SELECT 1;", 32768)).toEqual({
      kind: "error",
      text: runTexts.couldNotRun,
    });
  });
});

describe("cells", () => {
  it.each<[unknown, unknown]>([
    [null, null],
    [3, 3],
    ["a", "a"],
    [new Uint8Array(1024), "[1024 bytes]"],
    [10n, "10"],
  ])("%o shows as %o", (value, shown) => {
    expect(cellOf(value)).toEqual(shown);
  });
});
