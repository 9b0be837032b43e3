// Parses a DXF file with npm's dxf-parser; writes the parse time in
// milliseconds and the number of entities to the result file. The file is
// read before the clock starts: parsing alone is measured.
'use strict';
const fs = require('fs');
const loaded = require('dxf-parser');
const DxfParser = loaded.default || loaded;

const [input, result] = process.argv.slice(2);
const text = fs.readFileSync(input, 'utf8');
const start = process.hrtime.bigint();
const dxf = new DxfParser().parseSync(text);
const ms = Number(process.hrtime.bigint() - start) / 1e6;
fs.writeFileSync(result, `${ms} ${dxf.entities.length}\n`);
