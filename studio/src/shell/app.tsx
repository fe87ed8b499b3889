import { productName } from "./messages";

export function App() {
  return (
    <main className="studio-placeholder">
      <h1>{productName}</h1>
    </main>
  );
}
