// The drawing engine, loaded on first use: Chart.js with only the chart kinds, scales and
// plugins the chart block draws. Importing this module registers them once.

import {
  ArcElement,
  BarController,
  BarElement,
  CategoryScale,
  Chart,
  DoughnutController,
  Filler,
  Legend,
  LinearScale,
  LineController,
  LineElement,
  LogarithmicScale,
  PieController,
  PointElement,
  ScatterController,
  SubTitle,
  Title,
  Tooltip,
  type ChartConfiguration,
} from "chart.js";

Chart.register(
  ArcElement,
  BarController,
  BarElement,
  CategoryScale,
  DoughnutController,
  Filler,
  Legend,
  LinearScale,
  LineController,
  LineElement,
  LogarithmicScale,
  PieController,
  PointElement,
  ScatterController,
  SubTitle,
  Title,
  Tooltip,
);

export interface DrawnChart {
  destroy(): void;
}

export function drawOnCanvas(canvas: HTMLCanvasElement, config: ChartConfiguration): DrawnChart {
  return new Chart(canvas, config);
}
