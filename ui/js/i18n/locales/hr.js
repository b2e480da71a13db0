// Not translated yet: every key falls back to English.
export default {};
