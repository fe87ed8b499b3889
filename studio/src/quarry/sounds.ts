// The three short sounds of a session, made with Web Audio: the spin's four rising triangle
// tones, the landing's two and the completion's chord. Nothing plays when the writer muted them
// or the web view offers no audio.

export type QuarrySound = "spin" | "land" | "complete";

interface Tone {
  readonly frequency: number;
  readonly offsetMs: number;
}

export const soundTones: Readonly<Record<QuarrySound, readonly Tone[]>> = {
  spin: [320, 430, 540, 650].map((frequency, index) => ({ frequency, offsetMs: index * 90 })),
  land: [
    { frequency: 660, offsetMs: 0 },
    { frequency: 990, offsetMs: 90 },
  ],
  complete: [523.25, 659.25, 783.99].map((frequency, index) => ({
    frequency,
    offsetMs: index * 90,
  })),
};

const toneSeconds = 0.16;
let context: AudioContext | null = null;

function audioContext(): AudioContext | null {
  if (context !== null) return context;
  const Constructor = typeof AudioContext === "undefined" ? undefined : AudioContext;
  if (Constructor === undefined) return null;
  try {
    context = new Constructor();
  } catch {
    context = null;
  }
  return context;
}

export function playSound(sound: QuarrySound, muted: boolean): void {
  if (muted) return;
  const audio = audioContext();
  if (audio === null) return;
  try {
    const start = audio.currentTime;
    for (const tone of soundTones[sound]) {
      const at = start + tone.offsetMs / 1000;
      const oscillator = audio.createOscillator();
      const gain = audio.createGain();
      oscillator.type = "triangle";
      oscillator.frequency.setValueAtTime(tone.frequency, at);
      gain.gain.setValueAtTime(0.0001, at);
      gain.gain.exponentialRampToValueAtTime(0.08, at + 0.015);
      gain.gain.exponentialRampToValueAtTime(0.0001, at + toneSeconds);
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start(at);
      oscillator.stop(at + toneSeconds + 0.02);
    }
  } catch {
    // A sound that cannot play changes nothing else.
  }
}
