import { defineConfig } from "vitest/config";

// The production build is embedded into the desktop program, so it must not depend on a
// server: relative asset URLs, no inline module preload polyfill (the page policy refuses
// inline scripts it has not hashed).
export default defineConfig({
  base: "./",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
  },
});
