// The reviews open in the window, one per document at most, found by the document's locator.
// A document tab shows its review in place of the editor while one is open.

import { Observable } from "../shell/observable";
import { ReviewSession, type ReviewSource } from "./review-session";

export type ReviewMap = ReadonlyMap<string, ReviewSession>;

export class ReviewStore extends Observable<ReviewMap> {
  constructor() {
    super(new Map());
  }

  get(locator: string | undefined): ReviewSession | undefined {
    return locator === undefined ? undefined : this.getSnapshot().get(locator);
  }

  /** Opens a review for the source's document, replacing one already open for it. */
  open(source: ReviewSource): ReviewSession {
    this.get(source.locator)?.dispose();
    const session = new ReviewSession(source, (closed) => this.forget(closed));
    const next = new Map(this.getSnapshot());
    next.set(source.locator, session);
    this.set(next);
    void session.start();
    return session;
  }

  /** Ends the review of `locator` without writing anything. */
  close(locator: string): void {
    const session = this.get(locator);
    if (session === undefined) return;
    session.dispose();
    this.forget(session);
  }

  /** Ends every review whose document is no longer shown. */
  retain(shown: (locator: string) => boolean): void {
    for (const locator of [...this.getSnapshot().keys()]) if (!shown(locator)) this.close(locator);
  }

  private forget(session: ReviewSession): void {
    if (this.getSnapshot().get(session.locator) !== session) return;
    const next = new Map(this.getSnapshot());
    next.delete(session.locator);
    this.set(next);
  }
}
