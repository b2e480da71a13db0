export default {
  saved: 'Skjámynd vistuð í Niðurhal: {{filename}}',
  failed: 'Skjámynd mistókst',
};
