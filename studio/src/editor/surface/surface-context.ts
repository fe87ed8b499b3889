// What each feature of a document surface is told about the buffer it is built for.

export interface SurfaceContext {
  /** The buffer's own id (not the file's `tavo_id`). */
  readonly documentId: string;
}
