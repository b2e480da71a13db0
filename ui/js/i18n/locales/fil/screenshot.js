export default {
  saved: 'Na-save ang screenshot sa Downloads: {{filename}}',
  failed: 'Nabigo ang screenshot',
};
