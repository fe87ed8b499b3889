// The definitions of the structured block kinds, by kind.

export * from "./block-definition";
export { calloutDefinition } from "./callout-definition";
export { codeDefinition } from "./code-definition";
export { tableDefinition } from "./table-definition";
