// The audio worklet: plays the stereo samples the page posts, frame by frame, from a queue.
// It reports how many sample frames it has played, which is the clock the page paces by. When
// the queue runs dry it fades the last sample out instead of dropping to silence at once, and
// fades back in when samples come again, so an underrun makes no click.
const FADE = 64;

class VexoOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];      // Float32Arrays of interleaved stereo
    this.offset = 0;      // sample frames used of queue[0]
    this.played = 0;
    this.blocks = 0;
    this.last = [0, 0];
    this.gain = 1;        // 0 after an underrun, ramping back to 1
    this.port.onmessage = (e) => {
      if (e.data === 'clear') {
        this.queue = [];
        this.offset = 0;
      } else {
        this.queue.push(e.data);
      }
    };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    for (let i = 0; i < left.length; i++) {
      let chunk = this.queue[0];
      while (chunk && this.offset * 2 >= chunk.length) {
        this.queue.shift();
        this.offset = 0;
        chunk = this.queue[0];
      }
      if (chunk) {
        if (this.gain < 1) this.gain = Math.min(1, this.gain + 1 / FADE);
        this.last[0] = chunk[this.offset * 2];
        this.last[1] = chunk[this.offset * 2 + 1];
        this.offset++;
        this.played++;
        left[i] = this.last[0] * this.gain;
        right[i] = this.last[1] * this.gain;
      } else {
        this.gain = Math.max(0, this.gain - 1 / FADE);
        left[i] = this.last[0] * this.gain;
        right[i] = this.last[1] * this.gain;
      }
    }
    if (++this.blocks % 4 === 0) this.port.postMessage(this.played);
    return true;
  }
}

registerProcessor('vexo-output', VexoOutput);
