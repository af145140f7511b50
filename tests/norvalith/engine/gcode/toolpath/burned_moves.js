// Reads G-code files with gcode-toolpath, the G-code interpreter of the cncjs
// project, and prints for each file the moves it burns: straight moves (G1)
// with the laser on (M3 or M4) and S above 0, from where to where.
//
//   node burned_moves.js FILE...
//
// For each file: "file <path>", then "burn <x1> <y1> <x2> <y2>" for each
// burned move, then "moves <every move>". An arc (G2, G3), which the writer
// never makes, is an error. The S of a move is the one its own line sets, or
// the last one before it: the interpreter tells a line's move first and the
// line's words after it.
'use strict';
const Toolpath = require('gcode-toolpath');

function read(path) {
    return new Promise((resolve, reject) => {
        const out = [`file ${path}`];
        let s = 0;
        let moves = 0;
        let pending = [];
        const toolpath = new Toolpath({
            addLine: (modal, v1, v2) => pending.push({ modal, v1, v2 }),
            addArcCurve: () => reject(new Error(`${path}: an arc`)),
        });
        toolpath
            .loadFromFile(path, (err) => {
                if (err) return reject(err);
                out.push(`moves ${moves}`);
                resolve(out);
            })
            .on('data', (data) => {
                for (const [letter, value] of data.words) if (letter === 'S') s = value;
                for (const { modal, v1, v2 } of pending) {
                    ++moves;
                    const on = modal.spindle === 'M3' || modal.spindle === 'M4';
                    if (modal.motion === 'G1' && on && s > 0) out.push(`burn ${v1.x} ${v1.y} ${v2.x} ${v2.y}`);
                }
                pending = [];
            });
    });
}

(async () => {
    for (const path of process.argv.slice(2)) process.stdout.write((await read(path)).join('\n') + '\n');
})().catch((err) => {
    process.stderr.write(`${err.message}\n`);
    process.exit(1);
});
