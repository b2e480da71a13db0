// The store answers its big row sets in columns: {columns: [names], <name>: [values], ...}, one
// array per member holding every row's value in order, which parses several times faster than
// an array of objects. A big answer's number columns arrive as Float64Arrays, NaN where the
// JSON form holds null. These read every form alike.

export function isColumns(value) {
  return Boolean(value) && typeof value === 'object' && Array.isArray(value.columns);
}

// How many rows an answer holds, in either form.
export function rowCount(value) {
  if (Array.isArray(value)) return value.length;
  if (!isColumns(value)) return 0;
  const first = value[value.columns[0]];
  return isColumn(first) ? first.length : 0;
}

const NONE = [];

// A column's values: a JSON array or, for numbers, a Float64Array.
const isColumn = (values) => Array.isArray(values) || values instanceof Float64Array;

// The arrays of `names` and the row count: a column answer's own arrays, or arrays gathered
// from an array of row objects (an absent member reads undefined, as it would from the row).
// A typed column's missing values read NaN: readers take them as they take null.
export function columnsOf(value, names) {
  const out = { length: rowCount(value) };
  if (Array.isArray(value)) {
    for (const name of names) out[name] = value.map((row) => row?.[name]);
  } else {
    for (const name of names) out[name] = isColumn(value?.[name]) ? value[name] : NONE;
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
    for (const name of names) {
      const v = c[name][i];
      row[name] = typeof v === 'number' && Number.isNaN(v) ? null : v;
    }
    rows[i] = row;
  }
  return rows;
}
