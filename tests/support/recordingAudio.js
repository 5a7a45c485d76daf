// A recording stand-in for the Web Audio API: it makes no sound, and keeps
// every node made, every connection, every scheduled parameter change and
// every start and stop, so tests can read back what the page would have
// played. Installs itself as `AudioContext` on the global object; the
// records are at `__recordedAudio`. Plain script: it is also injected into
// browser pages before their own scripts run.
(() => {
  const scope = globalThis;
  const record = { contexts: [], refuseResume: false };
  let serial = 0;

  class RecordedParam {
    constructor(value) {
      this.value = value;
      this.calls = [];
    }
    setValueAtTime(value, time) {
      this.calls.push(["set", value, time]);
      return this;
    }
    linearRampToValueAtTime(value, time) {
      this.calls.push(["linear", value, time]);
      return this;
    }
    exponentialRampToValueAtTime(value, time) {
      this.calls.push(["exponential", value, time]);
      return this;
    }
    setTargetAtTime(value, time, timeConstant) {
      this.calls.push(["target", value, time, timeConstant]);
      return this;
    }
    cancelScheduledValues(time) {
      this.calls.push(["cancel", time]);
      return this;
    }
  }

  class RecordedNode {
    constructor(context, kind) {
      this.id = ++serial;
      this.kind = kind;
      this.context = context;
      this.outputs = [];
      this.disconnected = false;
      context.nodes.push(this);
    }
    connect(target) {
      this.outputs.push(target);
      return target;
    }
    disconnect() {
      this.disconnected = true;
      this.outputs = [];
    }
  }

  class RecordedSource extends RecordedNode {
    constructor(context, kind) {
      super(context, kind);
      this.started = null;
      this.stopAt = null;
      this.onended = null;
    }
    start(when = 0, offset, duration) {
      this.started = { when, offset, duration };
    }
    stop(when = 0) {
      if (this.stopAt !== null) throw new Error("InvalidStateError: already stopped");
      this.stopAt = when;
    }
    /** Plays the end of the node, as the audio thread would. */
    end() {
      if (this.onended) this.onended();
    }
  }

  class RecordingAudioContext {
    constructor() {
      this.state = "suspended";
      this.currentTime = 0;
      this.sampleRate = 8000;
      this.nodes = [];
      this.resumes = [];
      this.closed = false;
      this.destination = new RecordedNode(this, "destination");
      record.contexts.push(this);
    }
    resume() {
      const activation = scope.navigator && scope.navigator.userActivation;
      this.resumes.push({ inGesture: activation ? activation.isActive : null });
      if (record.refuseResume) return Promise.reject(new Error("NotAllowedError"));
      this.state = "running";
      return Promise.resolve();
    }
    close() {
      this.closed = true;
      this.state = "closed";
      return Promise.resolve();
    }
    createGain() {
      const node = new RecordedNode(this, "gain");
      node.gain = new RecordedParam(1);
      return node;
    }
    createOscillator() {
      const node = new RecordedSource(this, "oscillator");
      node.type = "sine";
      node.frequency = new RecordedParam(440);
      return node;
    }
    createBufferSource() {
      const node = new RecordedSource(this, "bufferSource");
      node.buffer = null;
      node.loop = false;
      node.loopStart = 0;
      node.loopEnd = 0;
      return node;
    }
    createBiquadFilter() {
      const node = new RecordedNode(this, "filter");
      node.type = "lowpass";
      node.frequency = new RecordedParam(350);
      node.Q = new RecordedParam(1);
      return node;
    }
    createBuffer(channels, length, sampleRate) {
      const data = Array.from({ length: channels }, () => new Float32Array(length));
      return {
        length,
        sampleRate,
        numberOfChannels: channels,
        duration: length / sampleRate,
        getChannelData: (channel) => data[channel],
      };
    }
  }

  scope.AudioContext = RecordingAudioContext;
  scope.__recordedAudio = record;
})();
