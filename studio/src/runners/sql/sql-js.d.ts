// The part of sql.js's loader the Studio uses; the package ships no type declarations.

declare module "sql.js" {
  interface SqlJsConfig {
    /** Where the engine finds its WebAssembly file, given the file's name. */
    locateFile?: (file: string) => string;
  }
  const initSqlJs: (config?: SqlJsConfig) => Promise<import("./run-statements").SqlEngine>;
  export default initSqlJs;
}
