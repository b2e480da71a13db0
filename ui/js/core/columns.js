// The store answers its big row sets in columns: {columns: [names], <name>: [values], ...}, one
// array per member holding every row's value in order, which parses several times faster than
// an array of objects. These read either form alike.

export function isColumns(value) {
  return Boolean(value) && typeof value === 'object' && Array.isArray(value.columns);
}

// How many rows an answer holds, in either form.
export function rowCount(value) {
  if (Array.isArray(value)) return value.length;
  if (!isColumns(value)) return 0;
  const first = value[value.columns[0]];
  return Array.isArray(first) ? first.length : 0;
}

const NONE = [];

// The arrays of `names` and the row count: a column answer's own arrays, or arrays gathered
// from an array of row objects (an absent member reads undefined, as it would from the row).
export function columnsOf(value, names) {
  const out = { length: rowCount(value) };
  if (Array.isArray(value)) {
    for (const name of names) out[name] = value.map((row) => row?.[name]);
  } else {
    for (const name of names) out[name] = Array.isArray(value?.[name]) ? value[name] : NONE;
  }
  return out;
}

// The rows of either form as objects, members in the order the columns name them.
export function rowsOf(value) {
  if (Array.isArray(value)) return value;
  if (!isColumns(value)) return [];
  const names = value.columns;
  const c = columnsOf(value, names);
  const rows = new Array(c.length);
  for (let i = 0; i < c.length; i += 1) {
    const row = {};
    for (const name of names) row[name] = c[name][i];
    rows[i] = row;
  }
  return rows;
}
