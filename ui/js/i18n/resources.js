// Every language's table. A language without a table (or a key missing from one) falls back to
// English.
import en from './locales/en.js';

export const RESOURCES = {
  en,
};
