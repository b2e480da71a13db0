export default {
  saved: 'Ekrano kopija išsaugota aplanke „Atsisiuntimai“: {{filename}}',
  failed: 'Nepavyko padaryti ekrano kopijos',
};
