// The playable's start: the code, the wasm and the content are gzip-compressed in this file
// (the <script type="application/octet-stream"> blocks); the browser's DecompressionStream
// unpacks them in memory, so the page never asks the network for anything.
'use strict';
(function () {
  async function unpack(id) {
    const text = document.getElementById(id).textContent;
    const packed = Uint8Array.from(atob(text.trim()), (c) => c.charCodeAt(0));
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }
  Promise.all([unpack('punchrun-js'), unpack('punchrun-wasm'), unpack('punchrun-data')]).then(([js, wasm, data]) => {
    Module.wasmBinary = wasm;
    Module.getPreloadedPackage = () => data.buffer;
    const script = document.createElement('script');
    script.textContent = new TextDecoder().decode(js);
    document.body.appendChild(script);
  }).catch((e) => {
    console.error('punchrun: the playable could not unpack itself: ' + e);
    document.getElementById('status').textContent = 'This browser cannot open the game (' + e + ')';
  });
})();
