export default {
  enabled: 'Hägustusrežiim sees — tundlikud andmed on peidetud',
  disabled: 'Hägustusrežiim väljas',
};
